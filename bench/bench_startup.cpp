// Start-up time to the first painted main window and peak memory of the
// program's start-up, beside a minimal Qt Widgets program that shows one empty
// window of the same size. Both run as child processes of this program, in
// the same run, offscreen:
//   bench_startup [--runs N]                 measure (default 9 runs of each)
//   bench_startup --child rezarudo|minimal   one start-up, reports when painted
// Time: from fork() to the child's "painted" line on its pipe. Memory: the
// child's peak resident set from wait4(). One unmeasured warm-up run of each
// kind comes first, so both find the libraries in the page cache.
// Phases: the child reports the clock at each step of its start-up ("phase
// NAME MS" lines); the medians of the steps' durations are printed. A third
// kind, a minimal window showing one Japanese label in the program's design
// font, shows what that font alone costs.
#include "app/StartUp.h"
#include "widgets/DesignFont.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resident memory now, kB (VmRSS).
long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One step of the child's start-up done, with the clock's reading and the
// resident memory.
void reportPhase(const char* name)
{
    char line[160];
    const int n =
        std::snprintf(line, sizeof line, "phase %s|%.3f|%ld\n", name, nowMs(), residentKb());
    if (n > 0 && write(STDOUT_FILENO, line, static_cast<size_t>(n)) < 0) std::_Exit(3);
}

// Reports once the watched window has been painted for the first time.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            // Queued: the paint itself finishes first.
            QTimer::singleShot(0, [] {
                const char line[] = "painted\n";
                if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) std::_Exit(3);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

int runChild(int argc, char** argv, const std::string& kind)
{
    reportPhase("process started");
    QApplication app(argc, argv);
    reportPhase("QApplication made");
    if (kind == "minimal" || kind == "font") {
        QWidget window;
        window.resize(609, 572);
        if (kind == "font") {
            auto* label = new QLabel(QStringLiteral("ファイル 表示 接続 ツール ヘルプ"), &window);
            label->setFont(rz::widgets::designFont());
        }
        FirstPaint watch(&window);
        reportPhase("window made");
        window.show();
        reportPhase("window shown");
        return app.exec();
    }
    if (kind == "rezarudo") {
        // No settings file and no history: a first run, nothing written beside
        // the benchmark.
        QTemporaryDir folder;
        rz::app::TForm1::Options options;
        options.programFolder = folder.path();
        options.settingsPath = folder.filePath(QStringLiteral("rezarudo.INI"));
        rz::app::StartUp startUp(options, reportPhase);
        // Shown, but painted only once the event loop runs.
        FirstPaint watch(&startUp.Form1());
        return app.exec();
    }
    std::fprintf(stderr, "unknown child kind %s\n", kind.c_str());
    return 2;
}

struct Sample {
    double ms = 0;
    long peakKb = 0;
    // Each step's duration and the resident memory after it (kB), in the
    // order reported.
    struct Phase {
        std::string name;
        double ms = 0;
        long residentKb = 0;
    };
    std::vector<Phase> phases;
};

// The "phase NAME|MS" lines, as durations since the step before (the first
// since fork()); the first paint closes the list.
void readPhases(const std::string& out, double start, double end, Sample* sample)
{
    double last = start;
    size_t pos = 0;
    while ((pos = out.find("phase ", pos)) != std::string::npos) {
        const size_t bar = out.find('|', pos);
        const size_t eol = out.find('\n', pos);
        if (bar == std::string::npos || eol == std::string::npos || bar > eol) break;
        const std::string fields = out.substr(bar + 1, eol - bar - 1);
        const double at = std::atof(fields.c_str());
        const size_t bar2 = fields.find('|');
        const long kb = bar2 == std::string::npos ? 0 : std::atol(fields.c_str() + bar2 + 1);
        sample->phases.push_back({out.substr(pos + 6, bar - pos - 6), at - last, kb});
        last = at;
        pos = eol;
    }
    sample->phases.push_back({"first paint reported", end - last, 0});
}

// Starts one child and measures it; false when it did not report in time.
bool measure(const char* self, const char* kind, Sample* out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(self, self, "--child", kind, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(fds[1]);
    std::string got;
    bool painted = false;
    while (!painted) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        painted = got.find("painted\n") != std::string::npos;
    }
    const double end = nowMs();
    out->ms = end - start;
    if (painted) readPhases(got, start, end, out);
    close(fds[0]);
    if (!painted) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    out->peakKb = usage.ru_maxrss;
    return painted && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv, argv[2]);

    int runs = 9;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    self[len] = '\0';

    const char* kinds[] = {"minimal", "rezarudo", "font"};
    constexpr int kindCount = 3;
    std::vector<Sample> samples[kindCount];
    for (int round = -1; round < runs; ++round) {
        for (int k = 0; k < kindCount; ++k) {
            Sample s;
            if (!measure(self, kinds[k], &s)) {
                std::fprintf(stderr, "%s child failed\n", kinds[k]);
                return 1;
            }
            if (round >= 0) samples[k].push_back(s);
        }
    }

    double ms[kindCount];
    double peakMb[kindCount];
    std::printf("start-up to the first painted main window, offscreen, %d runs each\n", runs);
    std::printf("%-10s %12s %10s %10s %14s\n", "program", "median ms", "min ms", "max ms",
                "peak RSS MB");
    for (int k = 0; k < kindCount; ++k) {
        std::vector<double> times;
        std::vector<long> peaks;
        for (const Sample& s : samples[k]) {
            times.push_back(s.ms);
            peaks.push_back(s.peakKb);
        }
        ms[k] = median(times);
        peakMb[k] = median(peaks) / 1024.0;
        std::printf("%-10s %12.1f %10.1f %10.1f %14.1f\n", kinds[k], ms[k],
                    *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), peakMb[k]);
    }
    std::printf("ratio rezarudo/minimal: time %.2f, peak memory %.2f\n", ms[1] / ms[0],
                peakMb[1] / peakMb[0]);
    std::printf("ratio font/minimal (one label in the design font): time %.2f, peak memory "
                "%.2f\n",
                ms[2] / ms[0], peakMb[2] / peakMb[0]);
    for (int k = 0; k < kindCount; ++k) {
        std::printf("phases of %s, median of each step: ms, resident MB after it\n", kinds[k]);
        // Steps by their order of report; a run that reported fewer adds none.
        std::vector<std::string> names;
        std::map<std::string, std::vector<double>> durations;
        std::map<std::string, std::vector<long>> residents;
        for (const Sample& s : samples[k])
            for (const Sample::Phase& p : s.phases) {
                if (!durations.count(p.name)) names.push_back(p.name);
                durations[p.name].push_back(p.ms);
                residents[p.name].push_back(p.residentKb);
            }
        for (const std::string& name : names) {
            const long kb = median(residents[name]);
            if (kb > 0)
                std::printf("  %-28s %8.1f %8.1f\n", name.c_str(), median(durations[name]),
                            kb / 1024.0);
            else
                std::printf("  %-28s %8.1f\n", name.c_str(), median(durations[name]));
        }
    }
    return 0;
}

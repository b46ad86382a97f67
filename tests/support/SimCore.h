#pragma once

#include "core/Core.h"
#include "ScriptedOperator.h"

#include <SimHost.h>

#include <QTemporaryDir>

#include <memory>

// A core wired to a scripted operator, a temporary program folder and a
// simulated instrument on its own loopback address.
class SimCore
{
public:
    explicit SimCore(const QString& address, kxsim::SimOptions options = {});
    ~SimCore();

    ScriptedOperator op;
    QTemporaryDir dir;
    std::unique_ptr<kxsim::SimHost> sim;
    std::unique_ptr<rz::core::Core> core;

    rz::link::Session& session() { return core->session(); }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    bool started() const { return started_; }

    // Connects to the simulator and waits for the identification.
    bool connectAndIdentify(int timeoutMs = 5000);
    // Waits until no reply is awaited (the idle handler is installed) and
    // no command waits for its next piece.
    bool waitIdle(int timeoutMs = 5000);
    // Selects a store node and waits for its listing.
    bool list(int node, int timeoutMs = 5000);

    // Writes the script into the folder as script.txt, runs it and waits
    // for the run to end; false when it does not end in time.
    bool runScript(const QByteArray& text, int timeoutMs = 15000);

    // Every file in the scratch area, operation folders included.
    QStringList scratchFiles() const;
    // Path of the scratch file with this name (in any operation folder);
    // empty when there is none.
    QString scratchPath(const QString& name) const;

private:
    bool started_ = false;
};

// Waits for a condition while processing events; false on time-out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

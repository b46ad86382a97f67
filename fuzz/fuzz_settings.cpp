// The settings file and the address history: any bytes, any length, read
// without harm; what the program writes back reads as what it read, and
// writing it again changes nothing.
#include "core/FormSettings.h"
#include "core/IniFile.h"
#include "FuzzSupport.h"

#include <cstdlib>

using namespace rz::core;

namespace
{

void check(bool ok, const char* what)
{
    if (ok) return;
    fprintf(stderr, "settings: %s\n", what);
    abort();
}

bool same(const FormSettings& a, const FormSettings& b)
{
    return a.top == b.top && a.left == b.left && a.address == b.address && a.manNum == b.manNum &&
           a.autoFiles == b.autoFiles;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStart();
    static const QString folder = fuzzFolder();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The settings file, read and written back in place as at close-down.
    const QString ini = folder + QStringLiteral("rezarudo.INI");
    check(writeWhole(ini, input), "cannot write the input");
    const FormSettings read = FormSettings::load(ini);
    check(read.autoFiles.size() <= 1000, "script history beyond its bound");
    check(read.save(ini), "cannot write the settings back");
    const QByteArray written = readWhole(ini);
    const FormSettings again = FormSettings::load(ini);
    check(same(read, again), "written settings read back different");
    check(again.save(ini), "cannot write the settings again");
    check(readWhole(ini) == written, "writing the same settings again changed the file");

    // A number as a key's value.
    int value = 0;
    if (IniFile::parseInteger(QString::fromUtf8(input), &value)) {
        int back = 0;
        check(IniFile::parseInteger(QString::number(value), &back) && back == value,
              "a number written does not read back");
    }

    // The address history.
    const QString history = folder + QStringLiteral("RIViz.bak");
    const QString copy = folder + QStringLiteral("RIViz.copy");
    check(writeWhole(history, input), "cannot write the input");
    bool exists = false;
    const QStringList addresses = AddressHistory::load(history, &exists);
    check(exists, "history not found");
    check(AddressHistory::save(copy, addresses), "cannot write the history");
    check(AddressHistory::load(copy) == addresses, "written history reads back different");
    return 0;
}

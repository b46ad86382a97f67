// A setup file as text: any file shows field by field as the windows and
// kxctl show it, its JSON text reads back as the same file, two files
// compare, and any bytes taken for JSON text give a file or an error.
#include "FuzzSupport.h"
#include "panel/PanelFields.h"
#include "panel/PanelJson.h"
#include "panel/PanelLayout.h"
#include "panel/PanelReadout.h"

#include <QLocale>

#include <cstdlib>

using namespace rz::panel;

namespace
{

void check(bool ok, const char* what)
{
    if (ok) return;
    fprintf(stderr, "panel text: %s\n", what);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStart();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Any bytes as JSON text, as "kxctl encode" reads a file a person edited.
    const JsonResult read = panelFromJson(input);
    check(!read.error.isEmpty() || read.image.size() == layout::kFileSize, "JSON gave no file");

    // Any bytes as a setup file, shown and written as text.
    const QByteArray image = panelImage(input);
    for (const FieldReading& reading : readPanelFields(image, QLocale(QLocale::Japanese)))
        (void)reading.text();
    const JsonResult back = panelFromJson(panelToJson(image));
    check(back.error.isEmpty() && back.image == image, "JSON text reads back different");

    if (read.error.isEmpty()) {
        const PanelDifferences d = comparePanels(image, read.image);
        (void)differencesToJson(d);
        check(d.otherBytes == otherBytesDiffering(image, read.image), "differences disagree");
    }
    return 0;
}

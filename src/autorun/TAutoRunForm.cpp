/*
 * Builds the script-run log window: a top-level widget in the design font holding one read-only
 * plain text edit at a fixed position and size.
 */
#include "autorun/TAutoRunForm.h"

#include "widgets/DesignFont.h"

#include <QPlainTextEdit>

namespace rz::autorun
{

TAutoRunForm::TAutoRunForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("AutoRunForm"));
    setWindowTitle(QStringLiteral("AutoRun_Log"));
    setFont(widgets::designFont());
    resize(428, 304);

    // The edit starts out holding the text "Auto_Log"; appended lines follow it.
    Auto_Log = new QPlainTextEdit(QStringLiteral("Auto_Log"), this);
    Auto_Log->setObjectName(QStringLiteral("Auto_Log"));
    Auto_Log->setAccessibleName(QStringLiteral("AutoRun_Log"));
    Auto_Log->setGeometry(5, 5, 417, 273);
    // The program appends; the operator reads.
    Auto_Log->setReadOnly(true);
}

} // namespace rz::autorun

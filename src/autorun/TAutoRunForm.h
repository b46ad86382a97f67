#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace rz::autorun
{

// "AutoRun_Log": the log of script runs; lines are only ever appended.
class TAutoRunForm : public QWidget
{
    Q_OBJECT
public:
    explicit TAutoRunForm(QWidget* parent = nullptr);

    QPlainTextEdit* Auto_Log;
};

} // namespace rz::autorun

#pragma once

#include <QObject>
#include <QString>
#include <QStringListModel>

namespace rz::autorun
{

// The tool bar's script box: the script named now and the scripts used
// before, which the runner adds to when a run starts.
class ScriptBox : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QString text() const { return text_; }
    void setText(const QString& text);
    QStringListModel& items() { return items_; }

signals:
    void textChanged(const QString& text);

private:
    QString text_ = QStringLiteral("test.txt");
    QStringListModel items_;
};

} // namespace rz::autorun

#pragma once

#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace rz::link
{
class Operator;
class Session;
class TrafficLog;
} // namespace rz::link

namespace rz::app
{

// "通信ログ": every command sent and every reply received, as the link
// passes them. It records only while shown; "クリア" empties it and "保存"
// writes it to a text file the operator chooses. A bitmap or setup-file
// block is one line; the "受信ごとに表示" tick lists its receives too.
class TTrafficLog : public QWidget
{
    Q_OBJECT
public:
    TTrafficLog(link::Session& session, QWidget* parent = nullptr);
    ~TTrafficLog() override;

    link::TrafficLog& log() { return *log_; }

    QPlainTextEdit* LogText;
    QPushButton* ClearBtn;
    QPushButton* SaveBtn;
    QCheckBox* PiecesBox;

    void ClearBtnClick();
    void SaveBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    link::Operator& op_;
    link::TrafficLog* log_;
};

} // namespace rz::app

#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace rz::app
{

// Ctrl+C or a termination request closes the window as its close box would,
// so a program run without a screen still writes its settings on the way out.
class CloseOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit CloseOnSignal(QWidget& window);
    ~CloseOnSignal() override;

private:
    void readSignal();

    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace rz::app

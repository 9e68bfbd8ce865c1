#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <vector>

class QLabel;
class QTimer;
class QWidget;

// Snack bars: a message at the bottom of the window for 4 seconds; messages shown in quick
// succession wait their turn. One host per top-level window.
class SnackBarHost : public QObject {
    Q_OBJECT
public:
    struct Message {
        QString text;
        QColor background;
    };

    static constexpr int kDurationMs = 4000;

    // The host of `anyWidget`'s window (made on first use).
    static SnackBarHost* forWidget(QWidget* anyWidget);

    void show(const QString& text, const QColor& background);
    // Every message queued so far, in order (tests read it).
    const std::vector<Message>& history() const { return m_history; }
    // The message on screen now, if any.
    QString currentText() const;

private:
    explicit SnackBarHost(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showNext();
    void place();

    QWidget* m_window;
    QLabel* m_label;
    QTimer* m_timer;
    std::deque<Message> m_queue;
    std::vector<Message> m_history;
    bool m_showing = false;
};

// Shows a snack bar at the bottom of `from`'s window. Does nothing when `from` is gone.
void showSnack(QWidget* from, const QString& text, const QColor& background = QColor(0x32, 0x32, 0x32));

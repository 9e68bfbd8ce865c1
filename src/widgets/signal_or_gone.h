#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>

// Awaits the first emission of `signal` by `sender`, or the sender's destruction, whichever comes
// first: a coroutine waiting on a page or a dialog that is destroyed without its signal (its
// window closed, a test torn down) still ends, and the frame and everything it holds are freed.
// The caller sees no difference between the two, so anything that depends on the sender's
// outcome must be kept outside it, and the caller must check its own objects after resuming.
template <class Sender, class Signal>
class SignalOrGone {
public:
    SignalOrGone(Sender* sender, Signal signal)
        : m_sender(sender)
        , m_signal(signal)
    {
    }
    // Moved only before it is awaited (the coroutine machinery takes it by value).
    SignalOrGone(SignalOrGone&&) = default;
    SignalOrGone& operator=(SignalOrGone&&) = delete;
    ~SignalOrGone()
    {
        QObject::disconnect(m_fired);
        QObject::disconnect(m_gone);
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Both connections go before resuming, which may destroy this awaiter with its frame.
        auto resume = [this, awaiting] {
            QObject::disconnect(m_fired);
            QObject::disconnect(m_gone);
            awaiting.resume();
        };
        m_fired = QObject::connect(m_sender.data(), m_signal, resume);
        m_gone = QObject::connect(m_sender.data(), &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}

private:
    QPointer<Sender> m_sender;
    Signal m_signal;
    QMetaObject::Connection m_fired;
    QMetaObject::Connection m_gone;
};

template <class Sender, class Signal>
SignalOrGone<Sender, Signal> signalOrGone(Sender* sender, Signal signal)
{
    return SignalOrGone<Sender, Signal>(sender, signal);
}

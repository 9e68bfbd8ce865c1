#include "widgets/app_bar.h"

#include "widgets/eliding_label.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace {

// Whether a drop-down list (any popup) closed during the event being handled now. An Escape that
// closes a list reaches the window's shortcuts only after the list is gone, so the back arrow asks
// this instead of whether a list is open.
class PopupWatch : public QObject {
public:
    static bool closedJustNow() { return instance().m_closed; }
    // Watching starts with the first back arrow, before any list can close.
    static PopupWatch& instance()
    {
        static PopupWatch* watch = [] {
            auto* w = new PopupWatch(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowType() == Qt::Popup && !m_closed) {
            m_closed = true;
            // Cleared once the event loop is back, so only the same key press is affected.
            QTimer::singleShot(0, this, [this] { m_closed = false; });
        }
        return false;
    }

private:
    using QObject::QObject;
    bool m_closed = false;
};

} // namespace

AppBar::AppBar(const QString& title, bool withBack, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: white; } "
                                 "#appBar QPushButton { color: white; background: transparent; border: none; "
                                 "font-weight: 600; padding: 6px 10px; } "
                                 "#appBar QPushButton:hover { background: rgba(255,255,255,40); } "
                                 "#appBar QPushButton:focus { border: 2px solid white; padding: 4px 8px; }")
                      .arg(theme::primary.name()));
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    if (withBack) {
        auto* back = new QPushButton(QStringLiteral("←"), this);
        back->setObjectName(QStringLiteral("backButton"));
        back->setToolTip(QStringLiteral("Back (Escape)"));
        back->setAccessibleName(QStringLiteral("Back"));
        back->setStyleSheet(QStringLiteral("font-size: 18px;"));
        connect(back, &QPushButton::clicked, this, &AppBar::backRequested);
        // Escape and Alt+Left work the back arrow while its page is the one shown. An Escape that
        // closes an open drop-down list, or answers a dialog open over the page, is theirs alone.
        PopupWatch::instance();
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
            auto* shortcut = new QShortcut(keys, back);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, back, [back] {
                if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget() &&
                    !PopupWatch::closedJustNow())
                    back->click();
            });
        }
        row->addWidget(back);
    }
    // A long organisation name gives way to the buttons: it ends after a whole word with "…".
    m_title = new ElidingLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    // The title may be the organisation name as typed; never read it as markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont f = m_title->font();
    f.setPixelSize(16);
    f.setBold(true);
    m_title->setFont(f);
    row->addWidget(m_title, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(2);
    row->addLayout(m_actions);
}

void AppBar::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->updateToolTip();
}

QString AppBar::title() const { return m_title->text(); }

QPushButton* AppBar::addTextAction(const QString& text, const QString& objectName)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    m_actions->addWidget(b);
    return b;
}

void AppBar::addWidget(QWidget* w) { m_actions->addWidget(w); }

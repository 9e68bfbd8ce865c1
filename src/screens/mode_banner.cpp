/*
 * Shows a coloured strip telling whether the app runs on the actual or the sample database. The
 * constructor builds an icon and a bold, wrapping label, connects to the scope's mode notifier,
 * and calls showMode once so the strip is right from the start.
 */
#include "screens/mode_banner.h"

#include "providers/app_scope.h"
#include "screens/report_icons.h"

#include <QHBoxLayout>
#include <QLabel>

ModeBanner::ModeBanner(AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("modeBanner"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("modeBannerIcon"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("modeBannerText"));
    m_text->setWordWrap(true);
    QFont f = m_text->font();
    f.setBold(true);
    m_text->setFont(f);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    connect(&scope.dbMode(), &DbModeNotifier::modeChanged, this, &ModeBanner::showMode);
    showMode();
}

QString ModeBanner::text() const { return m_text->text(); }

void ModeBanner::showMode()
{
    // Any mode other than actual gets the sample colours, icon and text.
    const bool actual = m_scope.dbMode().mode() == DbMode::actual;
    const QString band = actual ? QStringLiteral("#C8E6C9") : QStringLiteral("#FFECB3");
    const QString ink = actual ? QStringLiteral("#1B5E20") : QStringLiteral("#FF6F00");
    // The id selector styles only the banner itself, so the band and its rounded corners do not
    // cascade to the child labels.
    setStyleSheet(QStringLiteral("#modeBanner { background: %1; border-radius: 6px; }").arg(band));
    m_icon->setPixmap(actual ? padlockIcon(QColor(0x2E, 0x7D, 0x32)) : flaskIcon(QColor(0xFF, 0x6F, 0x00)));
    m_text->setText(actual ? QStringLiteral("ACTUAL DATABASE — Your Real Data")
                           : QStringLiteral("SAMPLE DATABASE — Demo Data (reports show fictitious demo data)"));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(ink));
    // Puts the current mode's name on the widget as the dynamic property "mode".
    setProperty("mode", dbModeName(m_scope.dbMode().mode()));
}

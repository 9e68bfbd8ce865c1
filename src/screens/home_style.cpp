#include "screens/home_style.h"

#include <QCoroSignal>
#include <QDialog>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace home_style {

QIcon glyphIcon(const QString& glyph, const QColor& color, int size)
{
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = p.font();
    f.setPixelSize(size - 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}

DialogEnd::DialogEnd(QDialog* dialog)
{
    connect(dialog, &QDialog::finished, this, &DialogEnd::report);
    connect(dialog, &QObject::destroyed, this, [this] { report(QDialog::Rejected); });
}

void DialogEnd::report(int result)
{
    if (m_reported)
        return;
    m_reported = true;
    emit ended(result);
}

QCoro::Task<int> runDialog(QDialog* dialog)
{
    DialogEnd end(dialog);
    QPointer<QDialog> guard(dialog);
    dialog->open();
    auto ending = qCoro(&end, &DialogEnd::ended);
    const int result = co_await ending;
    if (guard)
        guard->deleteLater();
    co_return result;
}

} // namespace home_style

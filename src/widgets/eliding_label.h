#pragma once

#include <QLabel>

// Cuts `text` to `width` after the last whole word that fits, adding "…"; a single word too long
// for the width is cut inside it, as nothing better is left.
QString elideAtWord(const QString& text, const QFontMetrics& metrics, int width);

// A one-line label that may be narrower than its text: it then shows the words that fit and "…",
// and the whole text as its tooltip. For titles and names typed by the user.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as it is shown now.
    QString shownText() const;
    // Call after setText(): the tooltip holds the whole text while it is cut.
    void updateToolTip();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
};

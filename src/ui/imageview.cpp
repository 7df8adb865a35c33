/*
 * Draws one image centred in the widget, only ever shrunk, keeping its aspect ratio; with no image
 * it draws the note. setImage drops any note, and in natural-size mode the minimum size and the
 * size hint follow the image, so the layout or a scroll box makes room for all of it.
 */
#include "ui/imageview.h"

#include <QPainter>

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ImageView::setNote(const QString &note)
{
    m_note = note;
    update();
}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    m_note.clear();
    if (m_natural)
        setMinimumSize(m_image.size());
    updateGeometry();
    update();
}

void ImageView::setNaturalSize(bool natural)
{
    m_natural = natural;
    setMinimumSize(natural ? m_image.size() : QSize());
}

QSize ImageView::sizeHint() const
{
    return m_natural && !m_image.isNull() ? m_image.size() : QSize(64, 64);
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_image.isNull()) {
        if (!m_note.isEmpty())
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_note);
        return;
    }
    QSize shown = m_image.size();
    // Only shrinking: an 800×600 image in a 400×400 widget becomes 400×300, drawn at (0, 50); a
    // 100×100 image stays 100×100.
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

#include "ui/imageview.h"

#include <QPainter>

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ImageView::setImage(const QImage &image)
{
    m_image = image;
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
    if (m_image.isNull())
        return;
    QPainter painter(this);
    QSize shown = m_image.size();
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

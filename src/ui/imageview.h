#pragma once

#include <QImage>
#include <QWidget>

// Shows one image, scaled down to fit when it is larger than the widget, or at its
// own size when the widget is made to follow it.
class ImageView : public QWidget
{
public:
    explicit ImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // Nothing to show, and why (in the middle of the viewer).
    void setNote(const QString &note);
    QString note() const { return m_note; }
    void clear() { setImage({}); }
    const QImage &image() const { return m_image; }
    // At its own size the widget asks for the image's size, so that a scroll box scrolls it.
    void setNaturalSize(bool natural);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QString m_note;
    bool m_natural = false;
};

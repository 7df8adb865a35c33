#include "ui/documenttreeview.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

DocumentTreeView::DocumentTreeView(QWidget *parent)
    : QTreeView(parent)
{
    // Drags are started here, not by the view's own item dragging.
    setDragEnabled(false);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

const char *DocumentTreeView::mimeType()
{
    return "application/x-huijian-tree-node";
}

bool DocumentTreeView::onItem(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return false;
    const QRect cell = visualRect(index);
    const int textWidth = fontMetrics().horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // Picture, the gap after it and the text, with the style's small margins.
    const int width = iconSize().width() + 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this)
                      + textWidth + 8;
    return position.x() >= cell.left() && position.x() < cell.left() + width;
}

void DocumentTreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const QModelIndex under = indexAt(position);
        if (under.isValid())
            setCurrentIndex(under);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    m_dragArmed = event->button() == Qt::LeftButton && onItem(position);
    m_pressPosition = position;
}

void DocumentTreeView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragArmed && (event->buttons() & Qt::LeftButton)) {
        // Until the drag starts the view does not see the moves: it would select the items
        // the pointer passes, drag the wrong one, and stay in that selecting state after
        // the drag took the release, taking the next click for its end.
        if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragArmed = false;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setData(QLatin1String(mimeType()), QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        // The drag took the button's release: the view is not left waiting for it.
        setState(NoState);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void DocumentTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragArmed = false;
    QTreeView::mouseReleaseEvent(event);
}

bool DocumentTreeView::fromThisTree(const QDropEvent *event) const
{
    return event->source() == this && event->mimeData()->hasFormat(QLatin1String(mimeType()));
}

QStringList DocumentTreeView::droppedFiles(const QDropEvent *event) const
{
    QStringList paths;
    if (event->source() == this || !acceptsFiles || !acceptsFiles())
        return paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

void DocumentTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (fromThisTree(event))
        event->acceptProposedAction();
    else if (!droppedFiles(event).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DocumentTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (fromThisTree(event) || !droppedFiles(event).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DocumentTreeView::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event);
    if (!files.isEmpty()) {
        // The files are read, not moved: the desktop keeps them.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (filesDropped)
            filesDropped(indexAt(event->position().toPoint()), files);
        return;
    }
    if (!fromThisTree(event)) {
        event->ignore();
        return;
    }
    // The tree itself moves nothing: the window decides and moves the node.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dropped)
        dropped(indexAt(event->position().toPoint()));
}

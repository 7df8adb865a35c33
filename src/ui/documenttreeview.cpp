#include "ui/documenttreeview.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

DocumentTreeView::DocumentTreeView(QWidget *parent)
    : QTreeView(parent)
{
    // Drags are started here, not by the view's own item dragging.
    setDragEnabled(false);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setAutoScroll(true);
    header()->setStretchLastSection(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_fit.setSingleShot(true);
    m_fit.setInterval(0);
    connect(&m_fit, &QTimer::timeout, this, &DocumentTreeView::fitColumn);
    auto fitSoon = [this] { m_fit.start(); };
    connect(this, &QTreeView::expanded, this, fitSoon);
    connect(this, &QTreeView::collapsed, this, fitSoon);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, fitSoon);
}

void DocumentTreeView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    if (!model)
        return;
    auto fitSoon = [this] { m_fit.start(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, fitSoon);
    connect(model, &QAbstractItemModel::rowsRemoved, this, fitSoon);
    connect(model, &QAbstractItemModel::rowsMoved, this, fitSoon);
    connect(model, &QAbstractItemModel::modelReset, this, fitSoon);
    connect(model, &QAbstractItemModel::layoutChanged, this, fitSoon);
    m_fit.start();
}

void DocumentTreeView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void DocumentTreeView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (m_emptyText.isEmpty() || !model() || model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     m_emptyText);
}

void DocumentTreeView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitColumn();
}

// Only the rows in sight are measured, however large the tree.
void DocumentTreeView::fitColumn()
{
    if (!model())
        return;
    const int room = iconSize().width() + fontMetrics().horizontalAdvance(QString(6, QChar(0x6587))) + 16;
    int needed = 0;
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        const QRect cell = visualRect(index);
        if (cell.top() > viewport()->height())
            break;
        needed = qMax(needed, cell.left() + horizontalOffset() + room);
    }
    const int width = qMax(viewport()->width(), needed);
    if (columnWidth(0) != width)
        setColumnWidth(0, width);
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

// The item under the pointer is highlighted when it may take the drop; near the top or
// bottom edge the tree scrolls.
void DocumentTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint position = event->position().toPoint();
    const int margin = autoScrollMargin();
    if (position.y() < margin || position.y() > viewport()->height() - margin)
        startAutoScroll();
    const QModelIndex target = indexAt(position);
    const bool node = fromThisTree(event);
    if ((node && (!acceptsNode || acceptsNode(target))) || (!node && !droppedFiles(event).isEmpty())) {
        setDropTarget(target);
        event->acceptProposedAction();
    } else {
        setDropTarget({});
        event->ignore();
    }
}

void DocumentTreeView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({});
    QTreeView::dragLeaveEvent(event);
}

void DocumentTreeView::setDropTarget(const QModelIndex &target)
{
    if (QModelIndex(m_dropTarget) == target)
        return;
    m_dropTarget = target;
    viewport()->update();
}

void DocumentTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_dropTarget.isValid() && index == QModelIndex(m_dropTarget)) {
        QStyleOptionViewItem highlighted = option;
        highlighted.state |= QStyle::State_Selected;
        QTreeView::drawRow(painter, highlighted, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

void DocumentTreeView::keyPressEvent(QKeyEvent *event)
{
    const bool menu = event->key() == Qt::Key_Menu
                      || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menu && menuAsked) {
        const QRect cell = visualRect(currentIndex());
        menuAsked(cell.isValid() ? cell.center() : QPoint(0, 0));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && deletePressed) {
        deletePressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Insert and Ctrl+Insert are the window's keys (add an item, add a child), not the
// view's: the view would keep them for itself (Ctrl+Insert copies).
bool DocumentTreeView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert) {
        event->ignore();
        return true;
    }
    return QTreeView::event(event);
}

QString DocumentTreeView::toolTipAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !toolTipFor)
        return {};
    const QRect cell = visualRect(index);
    const int textWidth = fontMetrics().horizontalAdvance(index.data(Qt::DisplayRole).toString());
    const int needed = cell.left() + iconSize().width() + textWidth + 12;
    return needed > viewport()->width() ? toolTipFor(index) : QString();
}

// A title cut by the view's width shows whole in a tooltip.
bool DocumentTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(indexAt(help->pos())));
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void DocumentTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && onItem(position) && itemDoubleClicked) {
        itemDoubleClicked(indexAt(position));
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

// A drop is acted on once the drag is over: a question asked while the desktop still
// holds the pointer for the drag can lose the clicks that follow. A target item gone
// meanwhile takes nothing.
void DocumentTreeView::dropEvent(QDropEvent *event)
{
    setDropTarget({});
    const QModelIndex at = indexAt(event->position().toPoint());
    const QPersistentModelIndex target(at);
    const bool onItem = at.isValid();
    auto later = [this, target, onItem](auto act) {
        QTimer::singleShot(0, this, [target, onItem, act] {
            if (!onItem || target.isValid())
                act(QModelIndex(target));
        });
    };
    const QStringList files = droppedFiles(event);
    if (!files.isEmpty()) {
        // The files are read, not moved: the desktop keeps them.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (filesDropped)
            later([this, files](const QModelIndex &index) { filesDropped(index, files); });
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
        later([this](const QModelIndex &index) { dropped(index); });
}

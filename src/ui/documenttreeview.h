#pragma once

#include <QTreeView>

#include <functional>

// The document tree's view: a drag starts only from an item's picture or text, the
// right button selects the item under the pointer, and a drop names its target item.
class DocumentTreeView : public QTreeView
{
public:
    explicit DocumentTreeView(QWidget *parent = nullptr);

    // Called for a drop from this tree; the index is invalid on empty space.
    std::function<void(const QModelIndex &target)> dropped;
    // Files and folders dragged in from the desktop: whether they may be dropped now,
    // and the drop itself with their paths.
    std::function<bool()> acceptsFiles;
    std::function<void(const QModelIndex &target, const QStringList &paths)> filesDropped;

    // Whether a point is on an item's picture or text (not its expand button, its indent
    // or the space to the right of its text).
    bool onItem(const QPoint &position) const;

    static const char *mimeType();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool fromThisTree(const QDropEvent *event) const;
    QStringList droppedFiles(const QDropEvent *event) const;

    QPoint m_pressPosition;
    bool m_dragArmed = false;
};

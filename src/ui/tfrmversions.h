#pragma once

#include "content/fileversions.h"

#include <QDialog>

#include <memory>
#include <vector>

class Prompts;
namespace Ui {
class TfrmVersions;
}
namespace tree {
class Workspace;
}

// The current item's earlier files: "显示" closes the window and shows the chosen one in
// the viewer, "导出" saves it to disk, "设为当前版本" makes it the item's file again
// (the file it replaces becoming a version in turn). Changing needs the add right,
// exporting the export right.
class TfrmVersions : public QDialog
{
public:
    TfrmVersions(tree::Workspace &ws, Prompts &prompts, bool mayChange, bool mayExport, QWidget *parent = nullptr);
    ~TfrmVersions() override;

    // The version "显示" chose; none (id 0) otherwise.
    const content::FileVersion &shown() const { return m_shown; }

private:
    void fill();
    const content::FileVersion *chosen() const;
    void btnShowClick();
    void btnExportClick();
    void btnCurrentClick();
    void showButtons();

    std::unique_ptr<Ui::TfrmVersions> m_ui;
    tree::Workspace &m_ws;
    Prompts &m_prompts;
    bool m_mayChange;
    bool m_mayExport;
    std::vector<content::FileVersion> m_versions;
    content::FileVersion m_shown;
    int m_dropped = 0;
};

#pragma once

#include "content/fileversions.h"

#include <QDialog>

#include <memory>
#include <vector>

class DialogFolders;
class Prompts;
namespace content {
class Exporting;
}
namespace Ui {
class TfrmVersions;
}
namespace tree {
class Workspace;
}

// The current item's earlier files: "显示" closes the window and shows the chosen one in
// the viewer, "导出" saves it to disk, "设为当前版本" makes it the item's file again
// (the file it replaces becoming a version in turn). Changing needs the add right,
// exporting the export right; how many versions each item keeps is the administrator's.
class TfrmVersions : public QDialog
{
public:
    struct Rights
    {
        bool change = false;
        bool exportFiles = false;
        bool administrator = false;
    };
    TfrmVersions(tree::Workspace &ws, content::Exporting &exporting, Prompts &prompts, DialogFolders &folders,
                 Rights rights, QWidget *parent = nullptr);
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
    void spnKeptChanged();

    std::unique_ptr<Ui::TfrmVersions> m_ui;
    tree::Workspace &m_ws;
    content::Exporting &m_exporting;
    Prompts &m_prompts;
    DialogFolders &m_folders;
    Rights m_rights;
    std::vector<content::FileVersion> m_versions;
    content::FileVersion m_shown;
    int m_dropped = 0;
    bool m_askingKept = false;
};

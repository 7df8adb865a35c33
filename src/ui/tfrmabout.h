#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class Shell;
namespace Ui {
class TFrmAbout;
}

// The About window: the product's name and version, the maker's name, web page and
// e-mail address; the two addresses open through the desktop.
class TFrmAbout : public QDialog
{
public:
    explicit TFrmAbout(Shell &shell, QWidget *parent = nullptr);
    ~TFrmAbout() override;

    // Says where the database in use is (a file, or a server's).
    void setDataPlace(const QString &database);

    static QString makerName();
    static QString productPage();
    static QString mailAddress();
    static QString demonstrationPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkLook(QLabel *label, bool hovered);

    std::unique_ptr<Ui::TFrmAbout> m_ui;
    Shell &m_shell;
};

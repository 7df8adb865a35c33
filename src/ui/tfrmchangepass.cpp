#include "ui/tfrmchangepass.h"

#include "ui_tfrmchangepass.h"

#include "ui/gb2312validator.h"
#include "ui/prompts.h"
#include "users/useraccounts.h"
#include "users/fielderror.h"

#include <QKeyEvent>

TfrmChangePass::TfrmChangePass(store::Database &db, const QString &userId, Prompts &prompts, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TfrmChangePass>())
    , m_prompts(prompts)
    , m_change(db, userId)
{
    m_ui->setupUi(this);
    setFixedSize(362, 184);
    const int bytes = users::UserAccounts::textSize(users::UserAccounts::Password);
    for (QLineEdit *box : {m_ui->MaskEdit0, m_ui->MaskEdit1, m_ui->MaskEdit2}) {
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42; color: navy; font-weight: bold;"));
        box->installEventFilter(this);
        // What the password column cannot hold is not taken as it is typed, and the user
        // is told so beside the boxes: a password silently cut would not log in.
        auto *validator = new Gb2312Validator(bytes, box);
        validator->setTooLong(QStringLiteral("密码最多%1个字节，即%2个汉字").arg(bytes).arg(bytes / 2));
        validator->setCutsPastes(false);
        box->setValidator(validator);
        connect(box, &QLineEdit::inputRejected, this, [this, box, validator] {
            // Refused by the box's own length, the validator has nothing to say.
            m_ui->Label4->setText(validator->lastRefusal().isEmpty()
                                      ? QStringLiteral("密码最多%1个字符").arg(box->maxLength())
                                      : validator->lastRefusal());
        });
        connect(box, &QLineEdit::textEdited, m_ui->Label4, &QLabel::clear);
    }
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TfrmChangePass::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmChangePass::~TfrmChangePass() = default;

void TfrmChangePass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_ui->MaskEdit0->setFocus();
}

// Enter and Down go on to the next control of the tab cycle, Up back to the previous.
bool TfrmChangePass::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChangePass::BitBtn1Click()
{
    try {
        m_change.change(m_ui->MaskEdit0->text(), m_ui->MaskEdit1->text(), m_ui->MaskEdit2->text());
    } catch (const users::FieldError &error) {
        if (error.field() == users::FieldError::Field::OldPassword) {
            m_ui->MaskEdit0->clear();
            m_ui->MaskEdit0->setFocus();
        } else {
            m_ui->MaskEdit1->clear();
            m_ui->MaskEdit2->clear();
            m_ui->MaskEdit1->setFocus();
        }
        throw;
    }
    m_prompts.message(QStringLiteral("提示"), QStringLiteral("密码修改成功!"), Prompts::Icon::None);
    accept();
}

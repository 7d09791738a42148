/*
 * Implements the stamp picker: a scrolled, wrapping row of checkable picture buttons, one per
 * stamp, beside five command buttons for add, delete, move forward, move back and the teacher
 * pointer. At start the stamp order is read from the order file, or falls back to the three
 * built-in names when that file is absent. The order is written back after each change and once
 * more in the destructor. The QButtonGroup ids 1..n follow the order in the flow layout:
 * stampNameList renumbers the ids from the layout, and relayoutStampButtons rebuilds the layout
 * from the ids. File choice, questions, messages and the clock are kept in std::function members.
 */
#include "toolbar/stampdialog.h"

#include "base/filesystem.h"
#include "base/messagebox.h"
#include "base/paths.h"
#include "base/uimetrics.h"
#include "drawing/stampstore.h"
#include "platform/picturereader.h"
#include "toolbar/flowlayout.h"

#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Left open after "background-color:"; every user appends a colour and ";}", for example
// hoverColorName + ";}" for the command buttons.
const QString plainButtonStyle = QStringLiteral(
    "QPushButton{background-color:transparent;border:0;border-style:none;}QPushButton:hover{"
    "background-color:");

} // namespace

// stampSide and commandSide are computed from barHeight and spacing, so those two members must be
// declared before them in the class. Example: with barHeight 100 and spacing 4, stampSide = int(80
// * 0.5) = 40 and commandSide = 84 / 3 = 28, which is three command rows plus their gaps.
StampDialog::StampDialog(QWidget *parent)
    : QWidget(parent)
    , barHeight(toolStripHeight())
    , spacing(spacingUnit())
    , stampSide(int((barHeight - 5 * spacing) * 0.5))
    , commandSide((barHeight - 4 * spacing) / 3)
    , largestSide(2 * narrowPanelWidth())
    , stampFolder(stampDirPath())
    , orderFile(stampListFilePath())
    , backgroundColorName(panelBackgroundColor().name())
    , hoverColorName(hoverBackgroundColor().name())
    , checkedColorName(checkedBackgroundColor().name())
{
    // A cancelled file dialog returns an empty list, and then addCustomStamps adds nothing.
    chooseFiles = [](QWidget *owner) {
        return QFileDialog::getOpenFileNames(owner, tr("选择图章图片"), QString(),
                                             tr("PNG(*.png)"));
    };
    // Boxes of its own until the main window hands over its own (setQuestion, setMessage), so
    // the question reads "确定" / "取消" like every other one.
    ask = [this](const QString &text) {
        return askYesNo(window(), QStringLiteral("墨岚白板提示"), text);
    };
    tell = [this](const QString &text) {
        showMessageBox(window(), QStringLiteral("墨岚白板消息"), text);
    };
    // uniqueStampName takes import times from here, and falls back to the real clock when this
    // member is empty.
    now = [] { return QDateTime::currentMSecsSinceEpoch(); };

    stampArea = new QWidget(this);
    stampLayout = new FlowLayout(stampArea, spacing, spacing, spacing);
    scrollArea = new QScrollArea(this);
    addButton = new QPushButton(this);
    deleteButton = new QPushButton(this);
    forwardButton = new QPushButton(this);
    backButton = new QPushButton(this);
    pointerButton = new QPushButton(this);
    addButton->setObjectName(QStringLiteral("addButton"));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    forwardButton->setObjectName(QStringLiteral("forwardButton"));
    backButton->setObjectName(QStringLiteral("backButton"));
    pointerButton->setObjectName(QStringLiteral("pointerButton"));
    // buildLayout has to run first, because setupButtons styles widgets that are already in the
    // layout. connectSignals also loads the stamps, so the picker is filled before it is first
    // hidden.
    buildLayout();
    setupButtons();
    connectSignals();
    setNoFocusPolicy();
    hide();
}

StampDialog::~StampDialog()
{
    // atEnd is true here, so a failed write goes to the log instead of a message box.
    saveStampList(true);
}

bool StampDialog::isBuiltInStamp(const QString &name)
{
    // These three names are the defaults used when no order file exists; deleting one of them
    // removes its button but never a file.
    return name == QLatin1String("0") || name == QLatin1String("1") || name == QLatin1String("2");
}

bool StampDialog::isPlainFileName(const QString &name)
{
    return StampStore::isPlainFileName(name);
}

QPixmap StampDialog::stampPixmap(const QString &name)
{
    return StampStore::pixmap(name);
}

// Only shrinks, keeping the aspect ratio. Example: 200x100 at side 40 gives 40x20, while 30x30 is
// returned unchanged.
QPixmap StampDialog::scaledToFit(const QPixmap &pixmap, int side)
{
    if (pixmap.width() <= side && pixmap.height() <= side)
        return pixmap;
    return pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void StampDialog::buildLayout()
{
    // The scroll area takes ownership of stampArea.
    scrollArea->setWidget(stampArea);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(spacing);
    // A grid three rows high, with the pointer button alone in the last row, which matches
    // commandSide being a third of the usable height.
    grid->addWidget(addButton, 0, 0);
    grid->addWidget(deleteButton, 0, 1);
    grid->addWidget(forwardButton, 1, 0);
    grid->addWidget(backButton, 1, 1);
    grid->addWidget(pointerButton, 2, 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(spacing, spacing, spacing, spacing);
    layout->setSpacing(spacing);
    layout->addWidget(scrollArea);
    layout->addLayout(grid);
}

void StampDialog::setupButtons()
{
    stampArea->setStyleSheet(QStringLiteral("QWidget{background-color:") + backgroundColorName +
                             QStringLiteral(";}"));
    // Because the widget is resizable, stampArea takes the viewport's width, and that lets the
    // FlowLayout wrap stamps onto new rows. With the horizontal bar off, only vertical scrolling
    // is left.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollArea{background-color:") + backgroundColorName +
        QStringLiteral(";}QScrollBar{width:") + QString::number(4 * spacing) +
        QStringLiteral(";}"));

    const QString commandStyle = plainButtonStyle + hoverColorName + QStringLiteral(";}");
    const struct
    {
        QPushButton *button;
        QString tip;
        QString icon;
    } commands[] = {
        {addButton, tr("添加图章"), QStringLiteral(":/icon/stamp/stamp_t_add.png")},
        {deleteButton, tr("删除选定图章"), QStringLiteral(":/icon/stamp/stamp_t_delete.png")},
        {forwardButton, tr("向前移动"), QStringLiteral(":/icon/stamp/stamp_t_front.png")},
        {backButton, tr("向后移动"), QStringLiteral(":/icon/stamp/stamp_t_after.png")},
        {pointerButton, tr("设置/取消电子教鞭"),
         QStringLiteral(":/icon/stamp/stamp_t_cancelpointer.png")},
    };
    for (const auto &command : commands) {
        command.button->setFixedSize(commandSide, commandSide);
        command.button->setStyleSheet(commandStyle);
        command.button->setToolTip(command.tip);
        command.button->setIcon(QIcon(command.icon));
        command.button->setIconSize(QSize(commandSide, commandSide));
    }
    // The pointer button is the only command button that can be checked, so it alone gets a
    // checked colour.
    pointerButton->setStyleSheet(commandStyle +
                                 QStringLiteral("QPushButton:checked{"
                                                "background-color:") +
                                 checkedColorName + QStringLiteral(";}"));
    pointerButton->setCheckable(true);
    // Exclusive, so at most one stamp is checked at a time. The pointer button stays out of the
    // group, so checking it does not uncheck the stamp.
    group.setExclusive(true);
}

void StampDialog::connectSignals()
{
    connect(addButton, &QPushButton::clicked, this, &StampDialog::addCustomStamps);
    connect(deleteButton, &QPushButton::clicked, this, &StampDialog::deleteCheckedStamp);
    connect(forwardButton, &QPushButton::clicked, this, [this] { moveCheckedStamp(true); });
    connect(backButton, &QPushButton::clicked, this, [this] { moveCheckedStamp(false); });
    // A checked pointer sends the stamp last clicked, and an unchecked one sends an empty name. If
    // no stamp has been clicked, current is empty.
    connect(pointerButton, &QPushButton::clicked, this,
            [this](bool checked) { emit teacherPointerSet(checked ? current : QString()); });
    loadStamps();
}

void StampDialog::setNoFocusPolicy()
{
    for (QWidget *widget :
         {static_cast<QWidget *>(stampArea), static_cast<QWidget *>(scrollArea),
          static_cast<QWidget *>(addButton), static_cast<QWidget *>(deleteButton),
          static_cast<QWidget *>(forwardButton), static_cast<QWidget *>(backButton),
          static_cast<QWidget *>(pointerButton), static_cast<QWidget *>(this)})
        widget->setFocusPolicy(Qt::NoFocus);
}

void StampDialog::loadStamps()
{
    // With no order file, the three built-in stamps are shown in the order 0, 1, 2.
    const QStringList names =
        FileSystem::fileExists(orderFile)
            ? FileSystem::readTrimmedLines(orderFile)
            : QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    QStringList loaded;
    for (const QString &name : names) {
        // One button per stamp: a second button would share, and could delete, the first
        // one's file.
        if (loaded.contains(name))
            continue;
        const QPixmap picture = stampPixmap(name);
        // A name whose picture cannot be loaded gets no button. Saves take their names from the
        // layout, so that name is left out of the next write.
        if (picture.isNull())
            continue;
        addStampButton(picture, name);
        loaded.append(name);
    }
}

void StampDialog::addStampButton(const QPixmap &picture, const QString &name)
{
    const QPixmap shown = scaledToFit(picture, stampSide);
    auto *button = new QPushButton(stampArea);
    button->setCheckable(true);
    button->setFixedSize(stampSide, stampSide);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(shown));
    button->setIconSize(shown.size());
    button->setStatusTip(name);
    button->setStyleSheet(plainButtonStyle + hoverColorName +
                          QStringLiteral(";}QPushButton:checked{background-color:") +
                          checkedColorName + QStringLiteral(";}"));
    connect(button, &QPushButton::clicked, this, [this, name] {
        current = name;
        emit stampChecked(name);
    });
    // The new id is the number of buttons so far plus one, so the button goes last; with three
    // buttons, the fourth gets id 4.
    group.addButton(button, group.buttons().size() + 1);
    stampLayout->addWidget(button);
}

QString StampDialog::uniqueStampName(QStringList *taken) const
{
    // Named by the import time; a later millisecond is taken when a name is already used, so
    // two pictures of one import never share a file.
    qint64 stamp = now ? now() : QDateTime::currentMSecsSinceEpoch();
    for (;;) {
        const QString name = QString::number(stamp) + QLatin1Char('.') + suffix;
        if (!taken->contains(name) &&
            !FileSystem::fileExists(stampFolder + QLatin1Char('/') + name)) {
            taken->append(name);
            return name;
        }
        ++stamp;
    }
}

void StampDialog::addCustomStamps()
{
    // The folder is created on demand, and the user is told when neither finding it nor creating
    // it works.
    if (!FileSystem::dirExists(stampFolder) && !FileSystem::makeDir(stampFolder)) {
        tell(QStringLiteral("无法添加自定义图案：图章缓存文件夹不存在，请手动创建 ") + stampFolder);
        return;
    }
    const QStringList files = chooseFiles ? chooseFiles(this) : QStringList();
    // stampNameList also renumbers the ids, so the new buttons continue the sequence 1..n.
    QStringList taken = stampNameList();
    QStringList unsaved;
    QString lastName;
    for (const QString &file : files) {
        QPixmap picture = QPixmap::fromImage(PictureReader(file).read());
        if (picture.isNull())
            continue;
        const QString name = uniqueStampName(&taken);
        // Imported pictures are stored no larger than largestSide, which is twice the narrow panel
        // width.
        picture = scaledToFit(picture, largestSide);
        if (!FileSystem::savePicture(picture.toImage(), stampFolder + QLatin1Char('/') + name,
                                     "PNG")) {
            // A button without its file would vanish at the next start.
            unsaved.append(file);
            continue;
        }
        addStampButton(picture, name);
        lastName = name;
    }
    if (!lastName.isEmpty()) {
        const QList<QAbstractButton *> buttons = group.buttons();
        // Since ids run 1..n, the id equal to the button count is the button added last.
        if (QAbstractButton *last = group.button(buttons.size()))
            last->setChecked(true);
        current = lastName;
        // One write per import, made after the whole batch.
        saveStampList();
        emit stampChecked(lastName);
    }
    if (!unsaved.isEmpty())
        tell(QStringLiteral("无法保存图章图片：\n") + unsaved.join(QLatin1Char('\n')));
}

void StampDialog::deleteCheckedStamp()
{
    QAbstractButton *button = group.checkedButton();
    if (!button)
        return;
    // With no question box set, nothing is deleted.
    if (!ask || !ask(QStringLiteral("确定删除选定的图案？")))
        return;
    const QString name = button->statusTip();
    // Only a custom stamp with a plain file name has its file removed from the stamp folder.
    if (!isBuiltInStamp(name) && isPlainFileName(name))
        FileSystem::removeFile(stampFolder + QLatin1Char('/') + name);
    stampLayout->removeWidget(button);
    group.removeButton(button);
    // Hidden right away, because deleteLater frees the button only when control returns to the
    // event loop.
    button->hide();
    button->deleteLater();
    // Renumbers the remaining buttons to close the gap. Example: deleting id 2 of 4 turns the old
    // ids 3 and 4 into 2 and 3.
    stampNameList();
    saveStampList();
    emit stampChecked(QString());
}

void StampDialog::moveCheckedStamp(bool forward)
{
    QAbstractButton *button = group.checkedButton();
    if (!button)
        return;
    const int from = group.id(button);
    const int count = group.buttons().size();
    int to = 0;
    // Forward means one place earlier. Example: with 4 stamps and id 3 checked, forward gives 2
    // and back gives 4; the first stamp cannot move forward and the last cannot move back.
    if (forward && from > 1)
        to = from - 1;
    else if (!forward && from < count)
        to = from + 1;
    else
        return;
    QAbstractButton *other = group.button(to);
    if (!other)
        return;
    // The button is first parked on count + 10, an id no other button holds, so that at no step do
    // two buttons share an id during the swap.
    group.setId(button, count + 10);
    group.setId(other, from);
    group.setId(button, to);
    relayoutStampButtons();
    saveStampList();
}

void StampDialog::relayoutStampButtons()
{
    // Deleting the QLayoutItem does not delete its widget, so the buttons survive and are added
    // again in id order.
    while (QLayoutItem *item = stampLayout->takeAt(0))
        delete item;
    const int count = group.buttons().size();
    for (int id = 1; id <= count; ++id) {
        if (QAbstractButton *button = group.button(id))
            stampLayout->addWidget(button);
    }
}

QStringList StampDialog::stampNameList()
{
    QStringList names;
    // The layout order is the source of truth here: names are read from it in order, and each
    // button's id is reset to its position.
    for (int i = 0; i < stampLayout->count(); ++i) {
        auto *button = qobject_cast<QAbstractButton *>(stampLayout->itemAt(i)->widget());
        if (!button)
            continue;
        group.setId(button, names.size() + 1);
        names.append(button->statusTip());
    }
    return names;
}

// Written after every change as well as at the end, so a crash loses no import or order; an
// order the disk did not take stays in the picker and goes with the next write.
void StampDialog::saveStampList(bool atEnd)
{
    int error = 0;
    if (FileSystem::writeLines(orderFile, stampNameList(), &error))
        return;
    // error is filled in by writeLines, and notSavedText turns it into the message that is shown.
    const QString text = FileSystem::notSavedText(QStringLiteral("图章顺序"), error, atEnd);
    // At the program's end nobody would see a box.
    if (atEnd)
        qWarning().noquote() << text;
    else
        tell(text);
}

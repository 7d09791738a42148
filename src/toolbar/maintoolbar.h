/*
 * Declares the program's main tool bar: a row of command buttons, a strip of options for the
 * chosen drawing tool, and a text-box bar and a stamp picker, each of the last two shown with its
 * own tool. The bar keeps the PaintProperty pointer it is built with, and that property is what
 * its clicks write. The owner hands in the colour picker and the stamp boxes from outside. The
 * bar's own state is small: four preset-brush slots, the current record step, and the sizes and
 * colours of its look. Everything else is widget pointers, and each of them is null until it is
 * created.
 */
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QToolBar>
#include <functional>

#include "base/appsettings.h"

struct BarButtonLook;
class PaintProperty;
class PAction;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class ShapeAction;
class Slider;
class StampDialog;
class TextBoxToolBar;

// The program's command surface. Every click either writes the shared PaintProperty and then
// emits a signal without arguments, or only emits a command signal; the main window acts on the
// current document. Keys reach the buttons only through the click* operations.
class MainToolBar : public QToolBar
{
    Q_OBJECT
public:
    // Asks the user for a colour: (title, initial colour, extra-button text) gives "#RRGGBB",
    // "NONE" for the extra button, or an empty string when the question was closed.
    using ColorPicker = std::function<QString(const QString &title, const QString &initial,
                                              const QString &extraButtonText)>;

    // paintProperty is kept in property, and every click that changes a drawing setting writes
    // through it; parent is the usual QWidget parent.
    MainToolBar(PaintProperty *paintProperty, QWidget *parent = nullptr);

    // The text-box bar asks through the same picker. Without one every colour question is
    // answered "closed".
    void setColorPicker(ColorPicker picker);
    // The stamp picker's questions and messages go through the window's own boxes.
    void setStampBoxes(std::function<bool(const QString &)> question,
                       std::function<void(const QString &)> message);

    // These four setup steps are public, and the owner calls them after construction. The private
    // create, build, connect, setup and clear helpers below share the work among the command row,
    // the option strip and the text-box bar.
    void buildLayouts();
    void connectSignals();
    void setNoFocusPolicy();
    void completeSetup();

    // Programmatic clicks: a disabled button ignores them.
    void clickOpenFile();
    void clickOpenClipboardFile();
    void clickNewBoard();
    void triggerExportImage();
    void clickUndo();
    void clickRedo();
    void clickCut();
    void clickCopy();
    void clickPaste();
    void clickSelectAll();
    void clickCancel();
    void clickDelete();
    // k picks one of the four preset slots, which are held side by side in presets and
    // presetButtons.
    void clickPresetBrush(int k);
    void clickZoom(int k);
    void clickCanvasClean();
    // k picks one of the twelve tool buttons in toolButtons; twelve select*Tool methods below
    // match that count.
    void clickPaintTool(int k);
    void clickFontBold();
    void clickFontItalic();
    void clickFontUnderline();
    void clickRecordStart();
    void clickRecordStop();

    QRect floatCameraButtonRect() const;

    // Enabling setters: the button and its icon, greyed while disabled.
    void setOpenClipboardFileEnabled(bool enabled);
    void setExportEnabled(bool enabled);
    void setUndoEnabled(bool enabled);
    void setRedoEnabled(bool enabled);
    void setCutEnabled(bool enabled);
    void setCopyEnabled(bool enabled);
    void setPasteEnabled(bool enabled);
    void setSelectAllEnabled(bool enabled);
    void setCancelEnabled(bool enabled);
    void setDeleteEnabled(bool enabled);
    void setZoomEnabled(bool enabled);
    void setRotateEnabled(bool enabled);
    void setCanvasCleanEnabled(bool enabled);
    void setImpureImageEnabled(bool enabled);
    void setBoardGridEnabled(bool enabled);
    void setFloatCameraEnabled(bool enabled);
    void setCountdownTimerEnabled(bool enabled);
    void setPdfResetEnabled(bool enabled);
    void setRecordStartEnabled(bool enabled);
    void setRecordStopEnabled(bool enabled);

    // Recording: a RecordStep (idle, recording, paused, recording again).
    void setRecordState(int k);
    // Puts recordState back to its first step, which is the state the record buttons start from.
    void resetRecordState();
    // Reads the stored step directly, with no widget involved, so the main window can ask it at
    // any time.
    int currentRecordState() const { return recordState; }
    // Shows the elapsed time in recordTimeLabel, formatted the same way recordTimeText formats it.
    void setRecordTime(int seconds);
    // The tip of the record buttons and time; empty: none.
    void setRecordNote(const QString &text);
    // Static, so the same time text can be built without a tool bar, for example for a tip or a
    // message.
    static QString recordTimeText(int seconds);

    void setForeColor(const QString &colour);
    void setBackColor(const QString &colour);
    // Writes preset slot k and redraws its button; presetBrush(k) reads the same slot back.
    void setPresetBrush(int k, int width, const QString &fore, const QString &back);
    PresetBrush presetBrush(int k) const;
    // Static, so it can draw a preset's look (a swatch side wide, the given stroke width and
    // colours) anywhere, not only on this bar.
    static QPixmap presetBrushPixmap(int side, int width, const QString &fore, const QString &back);

    // Tool options.
    void hideToolOptions();
    void selectMouseTool();
    void selectSelectionTool();
    void selectPencilTool();
    void selectPenTool();
    void selectHighlighterTool();
    void selectEraserTool();
    void selectLineTool();
    void selectGeometryTool();
    void selectConnectedLineTool();
    void selectFreeCurveTool();
    void selectTextBoxTool();
    void selectStampTool();
    void setLineBoldSize(int v);
    void setLineStyle(int v);
    void setArrowStyle(int v);

    // Static helper used by every set*Enabled: it sets the enabled state and the icon together, as
    // the header above requires.
    static void enableButtonWithIcon(QAbstractButton *button, const QPixmap &pixmap, bool enabled);
    QPixmap lineWidthPixmap(int width) const;
    QPixmap lineStylePixmap(int style) const;
    static QPixmap highlighterPixmap(int side, int size);
    static QPixmap eraserSizePixmap(int side, int size);

    // Returns buttonSide, which starts at 0, so the result is 0 until setup gives it a size.
    int buttonSize() const { return buttonSide; }

signals:
    void openFileClicked();
    void openClipboardFileClicked();
    // Carries the colour the new board should start with, unlike most signals here, which carry
    // nothing.
    void newBoardClicked(QString colour);
    void exportImageTriggered();
    void exportPDFTriggered();
    void undoClicked();
    void redoClicked();
    void cutClicked();
    void copyClicked();
    void pasteClicked();
    void selectAllClicked();
    void cancelClicked();
    void deleteClicked();
    void paintToolClicked();
    void foreColorClicked();
    void backColorClicked();
    void customBrushClicked();
    void appSettingsClicked();
    void pdfResetClicked();
    void floatCameraClicked();
    void countdownTimerClicked();
    // Carries the record step the click was made in, so the receiver can tell a start from a pause
    // or a resume.
    void recordStartClicked(int state);
    void recordStopClicked();
    void canvasCleanClicked();
    void impureImageClicked();
    // These three signals carry a type number: the zoom kind, the rotate entry or the grid entry
    // that was picked.
    void zoomClicked(int type);
    void rotateTypeChanged(int type);
    void boardGridTypeChanged(int type);
    void shapeTypeChanged();
    void lineBoldSizeChanged();
    void lineStyleChanged();
    void arrowStyleChanged();
    void highlightSizeChanged();
    void eraserSizeChanged();
    void eraserShapeChanged();
    void isFillBackColorClicked();
    void hasPenLaserClicked();
    void hasLineDegreeClicked();
    void hasIncludedAngleClicked();
    void polygonSideCountChanged();
    void startAngleChanged();
    void angleSizeChanged();
    void fontFamilyActivated();
    void fontSizeActivated();
    void fontBoldClicked();
    void fontItalicClicked();
    void fontUnderlineClicked();
    void fontDeletelineClicked();
    void fontColorClicked();
    void textBackColorClicked();
    void textFrameColorClicked();
    void textAlignChanged();
    void textLineHeightActivated();
    void textOrderActivated();
    // Carries the stamp name; an empty name means no stamp is chosen any longer.
    void stampChecked(QString name);
    // Carries the stamp to use as the teacher pointer, or an empty name when the pointer is
    // switched off.
    void stampTeacherPointerSeted(QString name);

private:
    void createCommandWidgets();
    void createToolOptionWidgets();
    void buildCommandLayout();
    void buildToolOptionLayout();
    void buildTextBoxLayout();
    void connectCommandButtons();
    void connectToolOptions();
    void connectTextBoxOptions();
    void connectStampDialog();
    void setupCommandButtons();
    void setupToolOptionMenus();
    void setupTextBoxBar();
    void clearCommandFocus();
    void clearOptionFocus();
    void clearTextBarFocus();

    // Puts a group into layout and returns its container widget; separator chooses whether a
    // divider goes with it.
    QWidget *addGroup(QLayout *layout, bool separator);
    void styleToolButton(QToolButton *button, const QString &icon, const QString &toolTip);
    void stylePopupButton(QToolButton *button, const QString &icon, const QString &toolTip);
    void styleCheckableButton(QPushButton *button, const QString &icon, const QString &toolTip);
    // The bar's button look at side.
    BarButtonLook buttonLook(int side) const;
    void styleSpinBox(QSpinBox *spinBox, int min, int max, int value, const QString &toolTip,
                      int width);
    void buildButtonGroupRow(QWidget *container, const QList<QPushButton *> &buttons,
                             const QList<QPixmap> &pixmaps, const QStringList &toolTips);
    void styleMenu(QMenu *menu);
    void stylePlainMenu(QMenu *menu);
    void stylePaddedMenu(QMenu *menu);
    void setColorButtonIcon(QToolButton *button, const QString &colour);
    // Goes through colorPicker. Since an empty picker means every question counts as closed,
    // callers must treat an empty answer as "do nothing".
    QString askColor(const QString &title, const QString &initial, const QString &extra) const;
    // Asks for a fore or back colour; a valid answer is set and told with the chosen signal.
    void askPaintColor(const QString &title, const QString &initial,
                       void (MainToolBar::*set)(const QString &), void (MainToolBar::*chosen)());

    void onNewBoardClicked();
    void onForeColorClicked();
    void onBackColorClicked();
    void onPresetBrushClicked(int k);
    void onRecordStartClicked();
    void onRecordStopClicked();
    void selectTool(int k);
    void onShapeClicked(int id);
    void onEraserSliderChanged(int v);
    void onEraserSpinBoxChanged(int v);

    // Four preset slots, one for each entry of presetButtons and read and written through
    // presetBrush and setPresetBrush with the same k.
    PresetBrush presets[4] = {{"#000000", "#ffffff", 2},
                              {"#ff0000", "#ffffff", 3},
                              {"#3f48cc", "#ffffff", 2},
                              {"#22b14c", "#ffffff", 3}};
    int spacing = 0;
    int radius = 2;
    int groupMargin = 0;
    int groupSpacing = 0;
    // The look's sizes start at zero; spacing, groupMargin, groupSpacing and buttonSide are all
    // read when the widgets are built, so they need real values before then.
    int buttonSide = 0;
    QString menuBackground = "#f8f8f8";
    // border, hover and checked start empty, and they are joined into style sheets together with
    // menuBackground.
    QString border;
    QString hover;
    QString checked;
    PaintProperty *property = nullptr;
    // Holds a RecordStep value and starts at the first step; setRecordState and resetRecordState
    // are what change it.
    int recordState = 0;
    // Empty by default. askColor must check it before calling, because calling an empty
    // std::function throws.
    ColorPicker colorPicker;

    // Command buttons.
    QToolButton *openFileButton = nullptr;
    QToolButton *exportButton = nullptr;
    QToolButton *openClipboardButton = nullptr;
    QToolButton *newBoardButton = nullptr;
    QToolButton *undoButton = nullptr;
    QToolButton *redoButton = nullptr;
    QToolButton *cutButton = nullptr;
    QToolButton *copyButton = nullptr;
    QToolButton *pasteButton = nullptr;
    QToolButton *selectAllButton = nullptr;
    QToolButton *cancelButton = nullptr;
    QToolButton *deleteButton = nullptr;
    QToolButton *foreColorButton = nullptr;
    QToolButton *backColorButton = nullptr;
    // Null-initialised; the click and setter methods index this array with the same k as presets.
    QToolButton *presetButtons[4] = {};
    QToolButton *appSettingsButton = nullptr;
    QToolButton *floatCameraButton = nullptr;
    QToolButton *countdownTimerButton = nullptr;
    QToolButton *pdfResetButton = nullptr;
    QToolButton *recordStartButton = nullptr;
    QToolButton *recordStopButton = nullptr;
    QToolButton *zoomInButton = nullptr;
    QToolButton *zoomOutButton = nullptr;
    QToolButton *rotateButton = nullptr;
    QToolButton *gridButton = nullptr;
    QToolButton *clearColorButton = nullptr;
    QToolButton *clearScreenButton = nullptr;
    QMenu *exportMenu = nullptr;
    QAction *exportImageAction = nullptr;
    QAction *exportPdfAction = nullptr;
    // One button per tool, and toolGroup makes them exclusive so that only one tool is checked at
    // a time.
    QPushButton *toolButtons[12] = {};
    QButtonGroup *toolGroup = nullptr;
    QLabel *recordTimeLabel = nullptr;
    QMenu *rotateMenu = nullptr;
    // The entries of the rotate and grid menus; the type number sent by rotateTypeChanged and
    // boardGridTypeChanged comes from the entry that was picked.
    QAction *rotateActions[4] = {};
    QMenu *gridMenu = nullptr;
    QAction *gridActions[6] = {};

    // Option strip.
    QToolButton *shapeButton = nullptr;
    QMenu *shapeMenu = nullptr;
    ShapeAction *shapeAction = nullptr;
    QToolButton *lineWidthButton = nullptr;
    QMenu *lineWidthMenu = nullptr;
    // Each popup option (line width, line style, arrow) has a list of menu entries plus a button
    // group that keeps one entry checked.
    QList<PAction *> lineWidthEntries;
    QButtonGroup *lineWidthGroup = nullptr;
    QToolButton *lineStyleButton = nullptr;
    QMenu *lineStyleMenu = nullptr;
    QList<PAction *> lineStyleEntries;
    QButtonGroup *lineStyleGroup = nullptr;
    QToolButton *arrowButton = nullptr;
    QMenu *arrowMenu = nullptr;
    QList<PAction *> arrowEntries;
    QButtonGroup *arrowGroup = nullptr;
    QWidget *highlighterRow = nullptr;
    QList<QPushButton *> highlighterButtons;
    QButtonGroup *highlighterGroup = nullptr;
    // The eraser size has both a slider and a spin box; onEraserSliderChanged and
    // onEraserSpinBoxChanged keep the two in step.
    Slider *eraserSlider = nullptr;
    QSpinBox *eraserSpinBox = nullptr;
    QComboBox *eraserShapeCombo = nullptr;
    QPushButton *laserButton = nullptr;
    QPushButton *degreeButton = nullptr;
    QPushButton *fillButton = nullptr;
    QPushButton *angleValueButton = nullptr;
    QSpinBox *sidesSpinBox = nullptr;
    QWidget *angleGroup = nullptr;
    QSpinBox *startAngleSpinBox = nullptr;
    QLabel *angleDashLabel = nullptr;
    QSpinBox *angleSizeSpinBox = nullptr;
    QWidget *toolOptionStrip = nullptr;
    // In a QToolBar, a widget added with addWidget is shown or hidden through the QAction it
    // returns, so each strip below is kept together with an action.
    QAction *toolOptionAction = nullptr;

    // The text-box bar and the stamp picker, each shown with its own tool.
    TextBoxToolBar *textBoxBar = nullptr;
    QAction *textBoxAction = nullptr;
    StampDialog *stampDialog = nullptr;
    QAction *stampAction = nullptr;
};

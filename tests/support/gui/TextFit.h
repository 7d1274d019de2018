#pragma once

// The texts of a shown window that do not fit the room their widget gives them: labels, buttons,
// check boxes, radio buttons, tool buttons with text, group-box titles, table headers and the cells of
// the program's tables, the items of Qt's lists and trees, tabs, spin and combo boxes, texts under a
// control drawn over them, and the window's title. Each text is measured with its widget's font and style against the
// room the style draws it in, as it is on the screen now (laid out and shown). Main thread only.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include "ui_kit/uSpinEditDouble.h"
#include "ui_kit/uTableCtrl.h"

#include <algorithm>
#include <cmath>
#include <vector>

// One text that does not fit.
struct TTextMisfit
{
    QString m_sKind;  // "label", "button", "check box", "header", "tab", "spin box", "title", ...
    QString m_sText;
    QString m_sWhere; // the widget's object names from the window down
    int m_nNeeds = 0; // pixels the text needs
    int m_nHas = 0;   // pixels it has

    QString Line() const
    {
        return QStringLiteral("%1 \"%2\" needs %3 px, has %4 px (%5)")
            .arg(m_sKind, m_sText)
            .arg(m_nNeeds)
            .arg(m_nHas)
            .arg(m_sWhere);
    }
};

// A window title bar's room besides the title: the window manager's icon and three buttons
// (minimise, maximise, close) and the padding about them, in pixels.
constexpr int kTitleBarButtonsWidth = 112;

// The text as drawn: a single '&' marks the mnemonic and is not drawn, "&&" draws one.
inline QString TextWithoutMnemonic(const QString& AText)
{
    QString s;
    s.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (AText[i] == QLatin1Char('&') && i + 1 < AText.size())
            ++i;
        s += AText[i];
    }
    return s;
}

// The widest of the lines of AText.
inline int TextLinesWidth(const QFontMetrics& AFm, const QString& AText)
{
    int n = 0;
    for (const QString& sLine : AText.split(QLatin1Char('\n')))
        n = std::max(n, AFm.horizontalAdvance(sLine));
    return n;
}

inline QString WidgetPath(const QWidget* AWidget)
{
    QStringList a;
    for (const QWidget* w = AWidget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QString s = w->objectName();
        if (s.isEmpty() || s.startsWith(QLatin1String("qt_")))
            s = QString::fromLatin1(w->metaObject()->className());
        a.prepend(s);
    }
    return a.join(QLatin1Char('/'));
}

class TTextFitCheck
{
public:
    // Checks AWindow and every visible widget in it.
    std::vector<TTextMisfit> Check(QWidget& AWindow)
    {
        m_aFound.clear();
        CheckTitle(AWindow);
        CheckWidget(AWindow);
        for (QWidget* w : AWindow.findChildren<QWidget*>())
            if (w->isVisible() && !w->isWindow() && w->width() > 0 && w->height() > 0)
                CheckWidget(*w);
        return m_aFound;
    }

private:
    void Add(const QString& AKind, const QString& AText, const QWidget& AWidget, int ANeeds, int AHas)
    {
        if (ANeeds > AHas)
            m_aFound.push_back({AKind, AText, WidgetPath(&AWidget), ANeeds, AHas});
    }

    void CheckTitle(const QWidget& AWindow)
    {
        if (!AWindow.isWindow() || AWindow.windowTitle().isEmpty())
            return;
        QFont f = QApplication::font();
        f.setBold(true);
        Add(QStringLiteral("title"), AWindow.windowTitle(), AWindow,
            QFontMetrics(f).horizontalAdvance(AWindow.windowTitle()) + kTitleBarButtonsWidth, AWindow.width());
    }

    void CheckWidget(const QWidget& AWidget)
    {
        if (const auto* p = qobject_cast<const QLabel*>(&AWidget))
            CheckLabel(*p);
        else if (const auto* p = qobject_cast<const QToolButton*>(&AWidget))
            CheckToolButton(*p);
        else if (const auto* p = qobject_cast<const QAbstractButton*>(&AWidget))
            CheckButton(*p);
        else if (const auto* p = qobject_cast<const QGroupBox*>(&AWidget))
            CheckGroupBox(*p);
        else if (const auto* p = qobject_cast<const QHeaderView*>(&AWidget))
            CheckHeader(*p);
        else if (const auto* p = qobject_cast<const QTabBar*>(&AWidget))
            CheckTabs(*p);
        else if (const auto* p = qobject_cast<const QAbstractSpinBox*>(&AWidget))
            CheckSpinBox(*p);
        else if (const auto* p = qobject_cast<const QComboBox*>(&AWidget))
            CheckComboBox(*p);
        if (const auto* p = qobject_cast<const TListView*>(&AWidget))
            CheckCells(*p);
        else if (const auto* p = qobject_cast<const QListView*>(&AWidget))
            CheckListItems(*p);
        else if (const auto* p = qobject_cast<const QTreeView*>(&AWidget))
            CheckTreeItems(*p, QModelIndex(), 0);
        CheckCovered(AWidget);
    }

    // What an item of Qt's own views needs beside its text: the margins about the text and the
    // picture with its margins, as the default delegate draws them.
    static int ItemExtra(const QAbstractItemView& AView, const QModelIndex& AIndex)
    {
        const int nMargin = AView.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &AView) + 1;
        int n = 2 * nMargin;
        const QVariant icon = AIndex.data(Qt::DecorationRole);
        if (icon.isValid() && !icon.isNull())
            n += (AView.iconSize().isValid() ? AView.iconSize().width()
                                              : AView.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &AView)) +
                 2 * nMargin;
        if (AIndex.data(Qt::CheckStateRole).isValid())
            n += AView.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &AView) + 2 * nMargin;
        return n;
    }

    static QFont ItemFont(const QAbstractItemView& AView, const QModelIndex& AIndex)
    {
        const QVariant v = AIndex.data(Qt::FontRole);
        return v.canConvert<QFont>() ? v.value<QFont>() : AView.font();
    }

    // The rows of a list in list mode: each text is as wide as the list leaves it.
    void CheckListItems(const QListView& AList)
    {
        const QAbstractItemModel* pModel = AList.model();
        if (pModel == nullptr || AList.viewMode() != QListView::ListMode || AList.isWrapping())
            return;
        for (int r = 0; r < std::min(pModel->rowCount(AList.rootIndex()), 300); ++r) {
            const QModelIndex idx = pModel->index(r, AList.modelColumn(), AList.rootIndex());
            const QString sText = idx.data(Qt::DisplayRole).toString();
            if (sText.isEmpty() || AList.isRowHidden(r))
                continue;
            const QRect rItem = AList.visualRect(idx);
            Add(QStringLiteral("list item"), sText, AList,
                TextLinesWidth(QFontMetrics(ItemFont(AList, idx)), sText) + ItemExtra(AList, idx),
                AList.viewport()->width() - std::max(rItem.left(), 0));
        }
    }

    // The rows of a tree or table of Qt's own, the expanded branches too: each cell's text within its
    // column (the first column less the row's indentation).
    void CheckTreeItems(const QTreeView& ATree, const QModelIndex& AParent, int ADepth)
    {
        const QAbstractItemModel* pModel = ATree.model();
        if (pModel == nullptr || ADepth > 8)
            return;
        const QHeaderView* pHeader = ATree.header();
        for (int r = 0; r < std::min(pModel->rowCount(AParent), 300); ++r) {
            if (ATree.isRowHidden(r, AParent))
                continue;
            for (int c = 0; c < pModel->columnCount(AParent); ++c) {
                if (ATree.isColumnHidden(c) || pHeader->sectionSize(c) <= 0)
                    continue;
                // The last column may run on beyond the view's right edge only when it stretches.
                const QModelIndex idx = pModel->index(r, c, AParent);
                const QString sText = idx.data(Qt::DisplayRole).toString();
                if (sText.isEmpty() || ATree.isFirstColumnSpanned(r, AParent))
                    continue;
                int nHas = pHeader->sectionSize(c);
                if (pHeader->visualIndex(c) == 0)
                    nHas -= ATree.indentation() * (ADepth + (ATree.rootIsDecorated() ? 1 : 0));
                Add(QStringLiteral("cell"), sText, ATree,
                    TextLinesWidth(QFontMetrics(ItemFont(ATree, idx)), sText) + ItemExtra(ATree, idx), nHas);
            }
            const QModelIndex row = pModel->index(r, 0, AParent);
            if (ATree.isExpanded(row))
                CheckTreeItems(ATree, row, ADepth + 1);
        }
    }

    static QString ShownText(const QWidget& AWidget)
    {
        if (const auto* p = qobject_cast<const QLabel*>(&AWidget))
            return p->pixmap().isNull() ? p->text() : QString();
        if (const auto* p = qobject_cast<const QToolButton*>(&AWidget))
            return p->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : TextWithoutMnemonic(p->text());
        if (const auto* p = qobject_cast<const QAbstractButton*>(&AWidget))
            return TextWithoutMnemonic(p->text());
        return {};
    }

    // Where the text lies in its parent: centred on a push or tool button, at the left elsewhere.
    static QRect TextRect(const QWidget& AWidget, const QString& AText)
    {
        const int nText = std::min(TextLinesWidth(QFontMetrics(AWidget.font()), AText), AWidget.width());
        const QRect r = AWidget.geometry();
        const bool fCentred =
            qobject_cast<const QPushButton*>(&AWidget) != nullptr || qobject_cast<const QToolButton*>(&AWidget) != nullptr;
        if (fCentred)
            return {r.left() + (r.width() - nText) / 2, r.top(), nText, r.height()};
        return {r.left(), r.top(), nText, r.height()};
    }

    // A text under a sibling drawn after it (a control not moved aside when the text grew).
    void CheckCovered(const QWidget& AWidget)
    {
        const QString sText = ShownText(AWidget);
        const QWidget* pParent = AWidget.parentWidget();
        if (sText.isEmpty() || pParent == nullptr)
            return;
        const QObjectList& aSiblings = pParent->children();
        for (qsizetype i = aSiblings.indexOf(const_cast<QWidget*>(&AWidget)) + 1; i < aSiblings.size(); ++i) {
            const auto* pOver = qobject_cast<const QWidget*>(aSiblings[i]);
            if (pOver == nullptr || pOver->isWindow() || !pOver->isVisible())
                continue;
            const QRect rShared = TextRect(AWidget, sText).intersected(pOver->geometry());
            if (!rShared.isEmpty())
                Add(QStringLiteral("text under %1").arg(WidgetPath(pOver).section(QLatin1Char('/'), -1)), sText,
                    AWidget, AWidget.width(), AWidget.width() - rShared.width());
        }
    }

    void CheckLabel(const QLabel& ALabel)
    {
        const QString sText = ALabel.text();
        if (sText.isEmpty() || !ALabel.pixmap().isNull())
            return;
        const QRect rRoom = ALabel.contentsRect().adjusted(ALabel.margin(), ALabel.margin(), -ALabel.margin(),
                                                           -ALabel.margin());
        const bool fRich = ALabel.textFormat() == Qt::RichText ||
                           (ALabel.textFormat() == Qt::AutoText && Qt::mightBeRichText(sText));
        if (ALabel.wordWrap()) {
            // The height the label needs at the width it has.
            const int nNeeds = ALabel.heightForWidth(ALabel.width());
            Add(QStringLiteral("label"), sText, ALabel, nNeeds, ALabel.height());
            return;
        }
        int nNeeds = 0;
        int nNeedsHeight = 0;
        QString sShown = sText;
        if (fRich) {
            QTextDocument doc;
            doc.setDefaultFont(ALabel.font());
            doc.setDocumentMargin(0);
            doc.setHtml(sText);
            nNeeds = int(std::ceil(doc.idealWidth()));
            nNeedsHeight = int(std::ceil(doc.size().height()));
            sShown = doc.toPlainText();
        } else {
            if (ALabel.buddy() != nullptr)
                sShown = TextWithoutMnemonic(sText);
            const QFontMetrics fm(ALabel.font());
            nNeeds = TextLinesWidth(fm, sShown);
            nNeedsHeight = int(sShown.count(QLatin1Char('\n')) + 1) * fm.height();
        }
        Add(QStringLiteral("label"), sShown, ALabel, nNeeds, rRoom.width() - std::max(ALabel.indent(), 0));
        // A line may lose a pixel or two of its leading; not a glyph.
        Add(QStringLiteral("label (height)"), sShown, ALabel, nNeedsHeight - 2, rRoom.height());
    }

    static int IconWidth(const QAbstractButton& AButton)
    {
        return AButton.icon().isNull() ? 0 : AButton.iconSize().width() + 4;
    }

    void CheckButton(const QAbstractButton& AButton)
    {
        const QString sText = TextWithoutMnemonic(AButton.text());
        if (sText.isEmpty())
            return;
        QStyleOptionButton opt;
        opt.initFrom(&AButton);
        opt.text = AButton.text();
        opt.icon = AButton.icon();
        opt.iconSize = AButton.iconSize();
        QStyle::SubElement nContents = QStyle::SE_PushButtonContents;
        QString sKind = QStringLiteral("button");
        if (qobject_cast<const QCheckBox*>(&AButton) != nullptr) {
            nContents = QStyle::SE_CheckBoxContents;
            sKind = QStringLiteral("check box");
        } else if (qobject_cast<const QRadioButton*>(&AButton) != nullptr) {
            nContents = QStyle::SE_RadioButtonContents;
            sKind = QStringLiteral("radio button");
        } else if (const auto* p = qobject_cast<const QPushButton*>(&AButton)) {
            if (p->isFlat())
                opt.features |= QStyleOptionButton::Flat;
            if (p->menu() != nullptr)
                opt.features |= QStyleOptionButton::HasMenu;
            if (p->isDefault())
                opt.features |= QStyleOptionButton::DefaultButton;
        }
        const QRect rRoom = AButton.style()->subElementRect(nContents, &opt, &AButton);
        int nMenu = 0;
        if (opt.features & QStyleOptionButton::HasMenu)
            nMenu = AButton.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, &AButton);
        const QFontMetrics fm(AButton.font());
        Add(sKind, sText, AButton, TextLinesWidth(fm, sText) + IconWidth(AButton) + nMenu, rRoom.width());
    }

    void CheckToolButton(const QToolButton& AButton)
    {
        if (AButton.toolButtonStyle() == Qt::ToolButtonIconOnly || AButton.text().isEmpty())
            return;
        // A tool button is given no room of its own below its size hint, which is its text, icon and frame.
        Add(QStringLiteral("tool button"), TextWithoutMnemonic(AButton.text()), AButton, AButton.sizeHint().width(),
            AButton.width());
    }

    void CheckGroupBox(const QGroupBox& ABox)
    {
        if (ABox.title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(&ABox);
        opt.text = ABox.title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (ABox.isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QString sText = TextWithoutMnemonic(ABox.title());
        const QRect rLabel = ABox.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &ABox);
        // The style sizes the label to the title; what it must not do is run past the box.
        const int nRight = ABox.width() - rLabel.left();
        Add(QStringLiteral("group box"), sText, ABox, QFontMetrics(ABox.font()).horizontalAdvance(sText), nRight);
    }

    void CheckHeader(const QHeaderView& AHeader)
    {
        const QAbstractItemModel* pModel = AHeader.model();
        if (pModel == nullptr || AHeader.orientation() != Qt::Horizontal)
            return;
        const int nMargin = AHeader.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &AHeader);
        const int nSortMark = AHeader.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &AHeader);
        for (int i = 0; i < AHeader.count(); ++i) {
            if (AHeader.isSectionHidden(i) || AHeader.sectionSize(i) <= 0)
                continue;
            const QString sText = pModel->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (sText.isEmpty())
                continue;
            QFont f = AHeader.font();
            if (const QVariant v = pModel->headerData(i, Qt::Horizontal, Qt::FontRole); v.canConvert<QFont>())
                f = v.value<QFont>();
            int nNeeds = TextLinesWidth(QFontMetrics(f), sText) + 2 * nMargin;
            const QVariant icon = pModel->headerData(i, Qt::Horizontal, Qt::DecorationRole);
            if (icon.isValid() && !icon.isNull())
                nNeeds += AHeader.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &AHeader) + nMargin;
            if (AHeader.isSortIndicatorShown() && AHeader.sortIndicatorSection() == i)
                nNeeds += nSortMark + nMargin;
            Add(QStringLiteral("header"), sText, AHeader, nNeeds, AHeader.sectionSize(i));
        }
    }

    void CheckTabs(const QTabBar& ABar)
    {
        const int nSpace = ABar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &ABar);
        const bool fVertical = ABar.shape() == QTabBar::RoundedWest || ABar.shape() == QTabBar::RoundedEast ||
                               ABar.shape() == QTabBar::TriangularWest || ABar.shape() == QTabBar::TriangularEast;
        for (int i = 0; i < ABar.count(); ++i) {
            if (!ABar.isTabVisible(i))
                continue;
            const QString sText = TextWithoutMnemonic(ABar.tabText(i));
            if (sText.isEmpty())
                continue;
            int nNeeds = QFontMetrics(ABar.font()).horizontalAdvance(sText) + nSpace;
            if (!ABar.tabIcon(i).isNull())
                nNeeds += ABar.iconSize().width() + 4;
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget* b = ABar.tabButton(i, side); b != nullptr && b->isVisible())
                    nNeeds += b->width();
            const QRect r = ABar.tabRect(i);
            Add(QStringLiteral("tab"), sText, ABar, nNeeds, fVertical ? r.height() : r.width());
        }
    }

    // The text shown now and, for Qt's own spin boxes, the texts of their bounds: a box must be able to
    // show every value it takes.
    void CheckSpinBox(const QAbstractSpinBox& ABox)
    {
        const QLineEdit* pEdit = ABox.findChild<QLineEdit*>();
        if (pEdit == nullptr)
            return;
        QStringList aTexts{pEdit->text()};
        const QLocale loc = ABox.locale();
        auto bounded = [&](const QString& AValue, const QString& APrefix, const QString& ASuffix, bool AGroups) {
            QString s = AValue;
            if (!AGroups)
                s.remove(loc.groupSeparator());
            aTexts << APrefix + s + ASuffix;
        };
        if (const auto* p = qobject_cast<const QSpinBox*>(&ABox); p != nullptr && p->specialValueText().isEmpty()) {
            for (int v : {p->minimum(), p->maximum()})
                bounded(loc.toString(v), p->prefix(), p->suffix(), p->isGroupSeparatorShown());
        } else if (const auto* d = qobject_cast<const QDoubleSpinBox*>(&ABox);
                   d != nullptr && d->specialValueText().isEmpty()) {
            for (double v : {d->minimum(), d->maximum()})
                bounded(loc.toString(v, 'f', d->decimals()), d->prefix(), d->suffix(), d->isGroupSeparatorShown());
        } else if (const auto* e = qobject_cast<const TSpinEditDouble*>(&ABox);
                   e != nullptr && e->MinValue() != e->MaxValue()) {
            // Its bounds with a decimal when it steps in fractions ("25.5").
            const int nDecimals = e->Increment() < 1 ? 1 : 0;
            for (double v : {e->MinValue(), e->MaxValue()})
                aTexts << loc.toString(v, 'f', nDecimals);
        }
        // QLineEdit keeps two pixels free on either side of its text.
        constexpr int kLineEditMargins = 2 * 2;
        const QMargins m = pEdit->textMargins();
        const int nHas = pEdit->contentsRect().width() - m.left() - m.right() - kLineEditMargins;
        const QFontMetrics fm(pEdit->font());
        QString sWidest;
        for (const QString& s : aTexts)
            if (fm.horizontalAdvance(s) > fm.horizontalAdvance(sWidest))
                sWidest = s;
        if (!sWidest.isEmpty())
            Add(QStringLiteral("spin box"), sWidest, ABox, fm.horizontalAdvance(sWidest), nHas);
    }

    // The text shown now and each item it may show: a box must be able to show every item it offers.
    void CheckComboBox(const QComboBox& ABox)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(&ABox);
        opt.editable = ABox.isEditable();
        opt.frame = ABox.hasFrame();
        int nHas = ABox.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &ABox).width();
        if (const QLineEdit* pEdit = ABox.lineEdit()) {
            const QMargins m = pEdit->textMargins();
            nHas = pEdit->contentsRect().width() - m.left() - m.right() - 4;
        }
        const QFontMetrics fm(ABox.font());
        QString sWidest = ABox.currentText();
        for (int i = 0; i < std::min(ABox.count(), 100); ++i)
            if (fm.horizontalAdvance(ABox.itemText(i)) > fm.horizontalAdvance(sWidest))
                sWidest = ABox.itemText(i);
        // A box's items may carry pictures, drawn before the text.
        const int nIcon = ABox.itemIcon(std::max(ABox.currentIndex(), 0)).isNull() ? 0 : ABox.iconSize().width() + 4;
        if (!sWidest.isEmpty())
            Add(QStringLiteral("combo box"), sWidest, ABox, fm.horizontalAdvance(sWidest) + nIcon, nHas);
    }

    // The cells of the program's tables: each column that does not size itself holds its texts (and
    // pictures) as the table draws them.
    void CheckCells(const TListView& AList)
    {
        const QHeaderView* pHeader = AList.header();
        for (int i = 0; i < AList.ColumnCount(); ++i) {
            if (pHeader->isSectionHidden(i) || AList.Column(i).m_fAutoSize || pHeader->sectionSize(i) <= 0)
                continue;
            const int nNeeds = AList.GetAutoColumnWidth(i, false);
            if (nNeeds <= pHeader->sectionSize(i))
                continue;
            // The widest text of the column, to name it.
            QString sWidest;
            const QFontMetrics fm(AList.font());
            for (int r = 0; r < AList.GetItemCount(); ++r) {
                const QString s = AList.model()->index(r, i).data().toString();
                if (fm.horizontalAdvance(s) > fm.horizontalAdvance(sWidest))
                    sWidest = s;
            }
            Add(QStringLiteral("cells of \"%1\"").arg(AList.Column(i).m_sCaption), sWidest, AList, nNeeds,
                pHeader->sectionSize(i));
        }
    }

    std::vector<TTextMisfit> m_aFound;
};

/*
 * Implements the panels' layout and by-name properties. Every SetPropValue and GetPropValue here
 * sets PropFound to true, matches its own upper-cased names and clears PropFound when nothing
 * matched, so a caller tests PropFound right after the call and falls through to the next handler.
 * TMxLabel asks itself, then TMxPanel's geometry names, then the held panel, and copies the held
 * panel's PropFound. Layout flows upward: a held panel's Arrange runs its OnMxResize, which
 * TMxLabel points at its own Arrange, so a change inside the held panel re-lays out the label
 * around it.
 */
#include "workbench/mxpanel.h"

#include "workbench/pickerutils.h"

#include <QLabel>
#include <climits>
#include <cmath>

namespace tamsel::workbench {

// nearbyint follows the current rounding mode; in the default mode 10.5 gives 10 and 11.5 gives
// 12, so a part 21 pixels high has a half height of 10.
int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

// ---------------------------------------------------------------------------

TMxPanel::TMxPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setObjectName(QString());
}

void TMxPanel::Arrange() {
    if (OnMxResize)
        OnMxResize(this);
}

void TMxPanel::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("WIDTH"))
        resize(PropInteger(value), height());
    else if (n == QLatin1String("HEIGHT"))
        resize(width(), PropInteger(value));
    else if (n == QLatin1String("TOP"))
        move(x(), PropInteger(value));
    else if (n == QLatin1String("LEFT"))
        move(PropInteger(value), y());
    else if (n == QLatin1String("VISIBLE"))
        setVisible(PropBoolean(value));
    else
        PropFound = false;
}

QVariant TMxPanel::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("WIDTH"))
        return width();
    if (n == QLatin1String("HEIGHT"))
        return height();
    if (n == QLatin1String("TOP"))
        return y();
    if (n == QLatin1String("LEFT"))
        return x();
    // isHidden rather than isVisible, so a panel whose parent is not shown yet still reports the
    // flag it was given.
    if (n == QLatin1String("VISIBLE"))
        return !isHidden();
    PropFound = false;
    return QVariant();
}

void TMxPanel::GetPropList(QStringList& list) {
    // Clearing makes this the start of every chain, which is why TMxLabel gathers its held panel's
    // list in a separate list.
    list.clear();
    list << QStringLiteral("Width=integer") << QStringLiteral("Height=integer") << QStringLiteral("Top=integer")
         << QStringLiteral("Left=integer") << QStringLiteral("Visible=boolean");
}

// ---------------------------------------------------------------------------

TMxPanelSQL::TMxPanelSQL(QWidget* parent) : TMxPanel(parent) {
    // The callback goes through the virtual SQLGone, so the override of the finished object runs,
    // not this class's empty one.
    sql_.OnGone = [this] { SQLGone(); };
}

void TMxPanelSQL::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    PropFound = true;
    // SQLINDEX is only read: setting it reaches the final else and leaves PropFound false.
    if (n == QLatin1String("SQLTEXT"))
        SetSQLText(VarToStrOrEmpty(value));
    else if (n == QLatin1String("SQLCONNECTIONINDEX"))
        SetSQLConnectionIndex(PropInteger(value));
    else if (n == QLatin1String("SQLCONNECTIONNAME"))
        SetSQLConnectionName(VarToStrOrEmpty(value));
    else
        PropFound = false;
}

QVariant TMxPanelSQL::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("SQLTEXT"))
        return SQLText();
    if (n == QLatin1String("SQLINDEX"))
        return SQLIndex();
    if (n == QLatin1String("SQLCONNECTIONINDEX"))
        return SQLConnectionIndex();
    if (n == QLatin1String("SQLCONNECTIONNAME"))
        return SQLConnectionName();
    PropFound = false;
    return QVariant();
}

void TMxPanelSQL::GetPropList(QStringList& list) {
    // No clear and no base call: the SQL entries are appended to whatever the caller's list
    // already holds.
    list << QStringLiteral("SQLText:string") << QStringLiteral("SQLIndex:integer")
         << QStringLiteral("SQLConnectionIndex:integer") << QStringLiteral("SQLConnectionName:string");
}

// ---------------------------------------------------------------------------

TMxLabel::TMxLabel(QWidget* parent) : TMxPanel(parent) {
    // Arrange starts the caption after the mark's width plus 2 even while the mark is hidden, so
    // showing or hiding it never shifts the layout.
    mark_ = new QLabel(QStringLiteral("*"), this);
    mark_->setObjectName(QStringLiteral("Mark"));
    QFont f = mark_->font();
    f.setBold(true);
    mark_->setFont(f);
    mark_->setStyleSheet(QStringLiteral("color: red"));
    mark_->adjustSize();
    mark_->move(0, 0);
    mark_->setVisible(false);
    Arrange();
}

void TMxLabel::SetObjPanel(TMxPanel* panel) {
    // The old panel stops re-arranging this label; giving the same panel again simply sets its
    // hook again.
    if (objPanel_ && objPanel_ != panel)
        objPanel_->OnMxResize = nullptr;
    objPanel_ = panel;
    if (panel) {
        // Re-parenting puts the panel in this label's coordinates, and from now on its own Arrange
        // re-arranges the label through the hook.
        panel->setParent(this);
        panel->OnMxResize = [this](TMxPanel*) { Arrange(); };
        panel->show();
    }
    Arrange();
}

void TMxLabel::SetIsLabel(bool on) {
    isLabel_ = on;
    if (on && !lb_) {
        lb_ = new QLabel(this);
        lb_->setObjectName(QStringLiteral("Lb"));
        lb_->setTextFormat(Qt::PlainText);
        lb_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lb_->show();
        FitCaption();
        Arrange();
    } else if (!on && lb_) {
        delete lb_;
        lb_ = nullptr;
        Arrange();
    }
}

void TMxLabel::SetIsLabelTop(bool on) {
    isLabelTop_ = on;
    if (!lb_)
        return;
    // Top mode overwrote labelWidth_ with the text's width in FitCaption, so going back beside the
    // panel restarts at 100.
    if (!on)
        labelWidth_ = 100;
    SetTextLabel(lb_->text());
}

void TMxLabel::SetIsNotEmpty(bool on) {
    isNotEmpty_ = on;
    mark_->setVisible(on);
}

int TMxLabel::WidthLabel() const { return lb_ ? labelWidth_ : 0; }

void TMxLabel::SetWidthLabel(int width) {
    if (!lb_)
        return;
    // A negative width gives 100. In top mode FitCaption replaces the value at once with the
    // text's width, so a given width only holds beside the panel.
    labelWidth_ = width < 0 ? 100 : width;
    SetTextLabel(lb_->text());
}

QString TMxLabel::TextLabel() const { return lb_ ? lb_->text() : QString(); }

void TMxLabel::SetTextLabel(const QString& text) {
    if (!lb_)
        return;
    lb_->setText(text);
    FitCaption();
    Arrange();
}

void TMxLabel::FitCaption() {
    if (!lb_)
        return;
    const QFontMetrics fm(lb_->font());
    // An empty caption is measured as a space, so the label keeps one line's height.
    const QString text = lb_->text().isEmpty() ? QStringLiteral(" ") : lb_->text();
    if (isLabelTop_) {
        // Above the panel: one line as wide as the text.
        lb_->setWordWrap(false);
        lb_->resize(fm.boundingRect(QRect(), 0, text).size());
        labelWidth_ = lb_->width();
    } else {
        // Beside it: wrapped within the given width, as tall as it needs.
        lb_->setWordWrap(true);
        // Width at least 1 and a very tall bound, so wrapping alone decides the height while the
        // bound stays far from INT_MAX.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(labelWidth_, 1), INT_MAX / 2),
                                        int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
        lb_->resize(labelWidth_, r.height());
    }
}

void TMxLabel::Arrange() {
    // Two passes: the first places parts left to right and finds c, the largest half height; the
    // second centres each part on c. With a mark 8 wide x starts at 10; a caption 30 high and 100
    // wide puts the panel at x 112; a panel 21 high has half 10, so c is 15, the caption stays at
    // y 0, the panel moves to y 5 and the whole is 30 high.
    int x = mark_->x() + mark_->width() + 2;
    int h = 0;
    int c = 0;
    if (lb_) {
        lb_->move(x, 0);
        // In top mode x is not advanced, so the held panel lines up with the caption's left edge.
        if (!isLabelTop_)
            x = lb_->x() + labelWidth_ + 2;
        c = std::max(0, RoundHalfEven(lb_->height() / 2.0));
        h = std::max(0, lb_->height());
    }
    if (objPanel_) {
        objPanel_->move(x, 0);
        x = objPanel_->x() + objPanel_->width() + 2;
        c = std::max(c, RoundHalfEven(objPanel_->height() / 2.0));
        h = std::max(h, objPanel_->height());
    }
    if (lb_ && !isLabelTop_)
        lb_->move(lb_->x(), c - RoundHalfEven(lb_->height() / 2.0));
    if (objPanel_) {
        // The panel goes below the caption, lowered by c less its own half height. Caption 16
        // high, panel 21: c = max(8, 10) = 10, the panel's y is 16 and the height 37.
        if (isLabelTop_ && lb_) {
            objPanel_->move(objPanel_->x(),
                            lb_->y() + lb_->height() + c - RoundHalfEven(objPanel_->height() / 2.0));
            h = objPanel_->y() + objPanel_->height();
        } else {
            objPanel_->move(objPanel_->x(), c - RoundHalfEven(objPanel_->height() / 2.0));
        }
    }
    int w = width();
    // Beside mode takes the parts' width; top mode takes the wider of the panel row and the
    // caption, and without a caption keeps the current width.
    if (isLabelTop_) {
        if (lb_)
            w = std::max(x, lb_->x() + lb_->width() + 2);
    } else {
        w = x;
    }
    resize(w, h);
    TMxPanel::Arrange();
}

void TMxLabel::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("ISLABEL"))
        SetIsLabel(PropBoolean(value));
    else if (n == QLatin1String("ISLABELTOP"))
        SetIsLabelTop(PropBoolean(value));
    else if (n == QLatin1String("ISNOTEMPTY"))
        SetIsNotEmpty(PropBoolean(value));
    else if (n == QLatin1String("WIDTHLABEL"))
        SetWidthLabel(PropInteger(value));
    else if (n == QLatin1String("TEXTLABEL"))
        SetTextLabel(VarToStrOrEmpty(value));
    else
        PropFound = false;
    // Geometry names are answered by TMxPanel before the held panel is asked, so they move and
    // size the label itself, never the held panel.
    if (PropFound)
        return;
    TMxPanel::SetPropValue(name, value);
    if (!PropFound && objPanel_) {
        objPanel_->SetPropValue(name, value);
        PropFound = objPanel_->PropFound;
    }
}

QVariant TMxLabel::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("ISLABEL"))
        return isLabel_;
    if (n == QLatin1String("ISLABELTOP"))
        return isLabelTop_;
    if (n == QLatin1String("ISNOTEMPTY"))
        return isNotEmpty_;
    if (n == QLatin1String("WIDTHLABEL"))
        return WidthLabel();
    if (n == QLatin1String("TEXTLABEL"))
        return TextLabel();
    QVariant v = TMxPanel::GetPropValue(name);
    if (!PropFound && objPanel_) {
        v = objPanel_->GetPropValue(name);
        PropFound = objPanel_->PropFound;
    }
    return v;
}

void TMxLabel::GetPropList(QStringList& list) {
    TMxPanel::GetPropList(list);
    list << QStringLiteral("IsLabel=boolean") << QStringLiteral("IsLabelTop=boolean")
         << QStringLiteral("IsNotEmpty=boolean") << QStringLiteral("WidthLabel=integer")
         << QStringLiteral("TextLabel=string");
    if (objPanel_) {
        // Gathered separately because the held panel's chain may start with TMxPanel::GetPropList,
        // which empties the list it is given.
        QStringList held;
        objPanel_->GetPropList(held);
        list << held;
    }
}

void TMxLabel::ReleaseSQL() {
    if (objPanel_)
        objPanel_->ReleaseSQL();
}

} // namespace tamsel::workbench

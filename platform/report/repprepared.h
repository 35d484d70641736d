// A prepared report: the pages a template produced, each a list of
// absolutely placed objects in drawing order (later ones on top).
//
// A preview window owns its prepared report; the objects stay changeable
// (fill, frame, text, visibility) and a repaint shows the change. Prepared
// reports are saved and loaded in the template's vocabulary (repxml.h).
#pragma once

#include "platform/report/repviews.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::report {

enum class TRepOrientation { Portrait, Landscape };

class TRepPreparedPage {
public:
    double Width = 0;  // as laid out
    double Height = 0;
    TRepOrientation Orientation = TRepOrientation::Portrait;
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    std::vector<std::unique_ptr<TRepView>> Objects;

    // The topmost visible object containing the point; nullptr when none.
    TRepView* ObjectAt(const QPointF& point) const;
};

class TRepPreparedReport;

// A click on a prepared object, and the mouse over one (the handler may set
// the cursor shown there).
using TRepObjectClickEvent = std::function<void(TRepPreparedReport& report, int page, TRepView& view)>;
using TRepMouseOverEvent =
    std::function<void(TRepPreparedReport& report, int page, TRepView& view, Qt::CursorShape& cursor)>;

// The most a prepared report file holds: 256 MB, more than twice the file of
// a report of 160,000 rows of three columns (2,400 pages).
inline constexpr qint64 kRepMaxPreparedFileBytes = qint64(256) << 20;

class TRepPreparedReport {
public:
    QString Title;
    int Copies = 1;
    std::vector<std::unique_ptr<TRepPreparedPage>> Pages;

    TRepObjectClickEvent OnObjectClick;
    TRepMouseOverEvent OnMouseOverObject;

    int PageCount() const { return int(Pages.size()); }

    // Saving and loading (repxml.cpp). Loading throws ERepFormatError for a
    // file that is not a prepared report or is damaged, ERepError for one
    // larger than maxBytes (refused unread when its size says so, else once
    // that much is read) and for one that the memory cannot hold. A report
    // whose document is larger than kRepMaxPreparedFileBytes is not saved.
    QByteArray SaveToXml() const;
    void SaveToFile(const QString& fileName) const;
    static std::unique_ptr<TRepPreparedReport> LoadFromXml(const QByteArray& data);
    static std::unique_ptr<TRepPreparedReport> LoadFromFile(const QString& fileName,
                                                            qint64 maxBytes = kRepMaxPreparedFileBytes);
};

} // namespace tamsel::report

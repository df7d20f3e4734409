#pragma once
// Today's date for a test that compares what it builds from the date with
// what the program built from it (a document number, a file name, a stamp, a
// window's default day). The test reads the date once, before the program's
// step; the program read it on its own, that day or a later one when the run
// crossed midnight in between. So a comparison accepts any day from the one
// read to the moment of the check.
#include <QDate>

namespace kvtest {

class Today {
public:
    Today() : m_day(QDate::currentDate()) {}

    // The day read: the one the test builds its own data and names on.
    QDate day() const { return m_day; }

    // The first day from the one read to now for which `holds(day)`; the
    // day read when none is (a comparison built on it then fails).
    template <typename Holds>
    QDate dayWhere(Holds holds) const
    {
        for (QDate d = m_day; d <= QDate::currentDate(); d = d.addDays(1))
            if (holds(d))
                return d;
        return m_day;
    }

    // Whether `holds(day)` for a day from the one read to now.
    template <typename Holds>
    bool any(Holds holds) const
    {
        return holds(dayWhere(holds));
    }

    // What `built` makes of the day the program read, known by `shown`:
    // `shown` when it is built from a day from the one read to now,
    // otherwise what is built from the day read.
    template <typename T, typename Built>
    T as(const T &shown, Built built) const
    {
        return built(dayWhere([&](const QDate &d) { return built(d) == shown; }));
    }

    // The date the program showed, read as today (plus `offsetDays`).
    QDate as(const QDate &shown, int offsetDays = 0) const
    {
        return as(shown, [offsetDays](const QDate &d) { return d.addDays(offsetDays); });
    }

    // The date has changed since it was read: data the test built for the
    // day (a number taken, a day's file) is no longer the program's day's,
    // and a test that stands on it reports a skip.
    bool changed() const { return QDate::currentDate() != m_day; }

private:
    QDate m_day;
};

// The reason a test gives when it skips because the day changed under it.
inline const char *const kDayChanged = "the date changed while the test ran (it crossed midnight)";

} // namespace kvtest

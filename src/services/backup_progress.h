#pragma once

#include "services/excel_service.h"

#include <algorithm>

// Reports progress at most once per thousandth, so a 100,000-row sheet does not flood the screen.
class ProgressMeter {
public:
    ProgressMeter(const BackupProgress& fn, qint64 total)
        : m_fn(fn)
        , m_total(std::max<qint64>(total, 1))
    {
    }
    void at(qint64 done)
    {
        if (!m_fn)
            return;
        const qint64 permille = std::min<qint64>(1000, done * 1000 / m_total);
        if (permille != m_last) {
            m_last = permille;
            m_fn(std::min(done, m_total), m_total);
        }
    }

private:
    const BackupProgress& m_fn;
    qint64 m_total;
    qint64 m_last = -1;
};

#pragma once

#include <QByteArray>
#include <QStringList>

// Where the report faces come from: the TrueType bytes of regular and bold Noto Sans. Never the
// network. An empty answer means the face is not available and the reports fall back to the
// Helvetica-compatible face.
class ReportFaces {
public:
    virtual ~ReportFaces() = default;
    virtual QByteArray regular() const = 0;
    virtual QByteArray bold() const = 0;
    // System font families for the characters the faces lack, tried in this order: the faces of
    // the scripts that need shaping, then a monochrome face with emoji and symbols.
    virtual QStringList fallbackFamilies() const = 0;

    // The source in use; setCurrent(nullptr) goes back to the system's fonts.
    static const ReportFaces& current();
    static void setCurrent(const ReportFaces* faces);
};

// The files of the fonts-noto-core package; the fallbacks from it and fonts-symbola.
class SystemReportFaces : public ReportFaces {
public:
    QByteArray regular() const override;
    QByteArray bold() const override;
    QStringList fallbackFamilies() const override;
};

// No faces at all, as on a system without Noto Sans (tests of the fallback).
class MissingReportFaces : public ReportFaces {
public:
    QByteArray regular() const override { return {}; }
    QByteArray bold() const override { return {}; }
    QStringList fallbackFamilies() const override { return {}; }
};

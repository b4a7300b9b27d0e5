// Gradients: the ten gradient values of a task, the multi-colour fountain record,
// the colour tables built from them and the four renderers.
#pragma once

#include "image/ImageBuffer.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

enum GradientType : int {
    GradientLinear = 0,
    GradientConical = 1,
    GradientElliptical = 2,
    GradientRectangular = 3,
};

constexpr int FountainMarkerMaximum = 64;
constexpr int FountainRecordSize = 585;
constexpr std::uint32_t FountainVersion = 0x04000002;
constexpr std::uint32_t FountainFlagLibrary = 1;  // the record belongs to a library button
constexpr std::uint32_t FountainFlagLooped = 2;   // the last segment returns to the first colour

// Offsets of the fields in the 585-byte record.
constexpr int FountainPreviewOffset = 281;
constexpr int FountainCountOffset = 289;
constexpr int FountainFirstOffset = 293;
constexpr int FountainLastOffset = 297;
constexpr int FountainMarkersOffset = 301;

// A multi-colour gradient: a first and a last colour with up to 64 markers between
// them. A marker word holds the colour (0x00BBGGRR) in its low three bytes and the
// position 0..255 in the high byte, so sorting the words sorts by position.
struct FountainRecord {
    std::uint32_t flags = 0;
    std::uint32_t markerCount = 1;
    std::uint32_t firstColour = 0x000000;
    std::uint32_t lastColour = 0xFFFFFF;
    std::array<std::uint32_t, FountainMarkerMaximum> markers{0x80808080u};

    bool operator==(const FountainRecord&) const = default;
};

constexpr int MarkerPosition(std::uint32_t word) { return static_cast<int>(word >> 24); }
constexpr std::uint32_t MarkerColour(std::uint32_t word) { return word & 0xFFFFFF; }
constexpr std::uint32_t MarkerWord(int position, std::uint32_t colour)
{
    return (static_cast<std::uint32_t>(position & 0xFF) << 24) | (colour & 0xFFFFFF);
}

// The gradient block of a task: ten 32-bit values in their record order, then the
// fountain used when the two-colour flag is off.
struct GradientSettings {
    std::int32_t type = GradientLinear;
    std::uint32_t startColour = 0x000000;
    std::uint32_t endColour = 0xFFFFFF;
    std::int32_t edgePad = 0;    // 0..45 percent
    std::int32_t centerX = 0;    // -50..50 percent
    std::int32_t centerY = 0;    // -50..50 percent
    std::int32_t midpoint = 50;  // 1..99 percent
    std::int32_t imageKind = KindTrueColour;
    std::int32_t angle = 0;      // -360..360 degrees
    std::int32_t twoColour = 1;  // 1 two-colour, 0 multi-colour
    FountainRecord fountain;

    bool operator==(const GradientSettings&) const = default;
};

// Values brought into their ranges; colours to 24 bits, at most 64 markers.
GradientSettings ClampGradientSettings(GradientSettings settings);
FountainRecord ClampFountainRecord(FountainRecord record);
// The Gradient keys of the configuration with the new-task fountain.
GradientSettings GradientSettingsFromConfig();
// Writes the ten values back into the Gradient keys (the kind has none).
void StoreGradientDefaults(const GradientSettings& settings);

// The 585-byte record "TMSKFOUN", little-endian, preview handle 0.
QByteArray FountainRecordBytes(const FountainRecord& record);
// False for a short block or a wrong magic; a marker count above 64 is clamped.
bool ParseFountainRecord(const QByteArray& bytes, FountainRecord* record);

// 'count' colours (0x00BBGGRR) for the gradient: edge pads of the start and end
// colour around a ramp, a midpoint ramp, or the fountain.
std::vector<std::uint32_t> GradientColourTable(const GradientSettings& settings, int count);
// A 24-bit picture whose every row runs through the record's colours from left to
// right; none when memory runs out.
ImageBuffer RenderFountain(const FountainRecord& record, int width, int height);
// One such row as colour values.
std::vector<std::uint32_t> FountainRow(const FountainRecord& record, int width);
// A 24-bit picture of the gradient; none when memory runs out or the size is empty.
ImageBuffer RenderGradient(int width, int height, const GradientSettings& settings);

// Marker editing. Positions taken by another marker are moved to the nearest free
// one (the lower on a tie); every change leaves the markers sorted.
enum class MarkerResult { Done, Full, NoMarkers, BadIndex };
// The free position nearest to 'position' (0..255), ignoring marker 'ignore'; -1 when
// every position is taken.
int NearestFreeMarkerPosition(const FountainRecord& record, int position, int ignore = -1);
MarkerResult AddFountainMarker(FountainRecord& record, int position, std::uint32_t colour, int* index = nullptr);
MarkerResult DeleteFountainMarker(FountainRecord& record, int index);
MarkerResult RecolourFountainMarker(FountainRecord& record, int index, std::uint32_t colour);
// Moves the marker and sorts again; *index follows it to its new place.
MarkerResult MoveFountainMarker(FountainRecord& record, int* index, int position);
void SortFountainMarkers(FountainRecord& record);

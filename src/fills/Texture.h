// Procedural textures (fill type 2): the texture record, the six generators behind
// GenerateTexture and the texture group files ("*.fft", text with CR LF line ends).
#pragma once

#include "image/ImageBuffer.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

enum TextureType : std::uint32_t {
    TextureFractal2 = 0,
    TextureFractal3 = 1,
    TextureFractal4 = 2,
    TextureFractal5 = 3,
    TextureCraters = 4,
    TexturePerturbation = 5,
};
constexpr int TextureTypeCount = 6;

enum BubbleShape : std::uint32_t { BubbleEllipse = 0, BubbleFuzzy = 1, BubbleLuminous = 2, BubbleSphere = 3 };
constexpr int BubbleShapeCount = 4;

constexpr std::uint32_t TextureMatrixMinimum = 32;
constexpr std::uint32_t TextureMatrixMaximum = 1024;
constexpr std::uint32_t TextureCraterMaximum = 100000;  // in tens of craters
constexpr std::uint32_t TextureBubbleMaximum = 1024;
constexpr std::uint32_t TextureBubbleSizeMaximum = 256;

// One texture's parameters. Colours are 0x00BBGGRR.
struct TextureRecord {
    std::uint32_t type = TextureFractal2;
    PixelRect rect;  // the target, set for each call
    std::uint32_t matrixSize = 64;
    std::array<std::uint32_t, 5> foreColours{0xFFFFFF, 0xFFE0E0, 0xFFA0A0, 0xFF8080, 0xFF6060};
    std::uint32_t backColour = 0xFF0000;
    std::array<float, 5> powers{0.75f, 0.75f, 0.75f, 0.75f, 0.75f};
    std::array<std::uint32_t, 5> seeds{10000, 10001, 10002, 10003, 10004};
    std::array<float, 5> dimensions{2.15f, 2.15f, 2.15f, 2.15f, 2.15f};
    std::uint32_t craterCount = 5000;
    float craterDepth = 1.5f;
    std::array<float, 4> red{0.0f, 0.33f, 0.67f, 1.0f};
    std::array<float, 4> green{0.0f, 0.33f, 0.67f, 1.0f};
    std::array<float, 4> blue{0.0f, 0.33f, 0.67f, 1.0f};
    std::uint32_t bubbleCount = 64;
    std::uint32_t bubbleSize = 4;
    float bubblePower = 0.25f;
    float perturbationPower = 1.0f;
    std::uint32_t bubbleShape = BubbleEllipse;

    bool operator==(const TextureRecord& other) const;
};

// A record with the name it is listed under.
struct Texture {
    TextureRecord record;
    QString name;

    bool operator==(const Texture&) const = default;
};

// Values brought into their ranges: type 0..5, matrix 32..1024, counts to their caps,
// colours to 24 bits, floats finite and within what the generators can use.
TextureRecord ClampTextureRecord(TextureRecord record);

// The 15-bit linear congruential generator the stored seeds are defined by; the same
// seed gives the same sequence on every machine and thread.
class TextureRandom {
public:
    explicit TextureRandom(std::uint32_t seed = 1) : state_(seed) {}
    void Seed(std::uint32_t seed) { state_ = seed; }
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    std::uint32_t state_;
};

// One row of the generator table: the name shown in the "Type:" list and the
// generator, which makes a 24-bit picture of width x height or none.
struct TextureGenerator {
    const char* name;
    ImageBuffer (*generate)(const TextureRecord& record, int width, int height);
};
extern const std::array<TextureGenerator, TextureTypeCount> TextureGenerators;
extern const std::array<const char*, BubbleShapeCount> BubbleShapeNames;

// A new 24-bit picture of the record's target rectangle, made by the generator of its
// type; none for an unknown type, an empty rectangle or when memory runs out.
ImageBuffer GenerateTexture(const TextureRecord& record);

// Parts of the generators, open for tests and the benchmarks.
// The cloud mesh: the matrix size (32..1024) rounded up to a power of two.
int CloudMeshSize(std::uint32_t matrixSize);
// The crater elevation map, width x height values row by row from the top; empty when
// memory runs out.
std::vector<std::uint16_t> CraterElevationMap(const TextureRecord& record, int width, int height);
// The perturbation colour ramp: 256 colours 0x00BBGGRR.
std::array<std::uint32_t, 256> PerturbationRamp(const TextureRecord& record);
// The gradient-noise tables of one texture, built from its first seed.
struct NoiseTables {
    std::array<int, 34> p{};
    std::array<float, 34> gs{};
    std::array<float, 34> gc{};
};
NoiseTables BuildNoiseTables(std::uint32_t seed);
float GradientNoise(const NoiseTables& tables, float u, float v);

// Group files.
inline constexpr char TexturePrimaryName[] = "vexley.fft";
inline constexpr char TextureMagicLine[] = "TAMSK VEXLEY TEXTURE FILE";
inline constexpr char TextureUntitledName[] = "Untitled (double-click to edit)";
inline constexpr char TextureImportError[] =
    "There has been an error importing the selected texture file. The file may be damaged.";
inline constexpr char TextureLockedError[] =
    "This file cannot be edited or overwritten.\n\nThe default texture set cannot be modified. To edit this file, "
    "save it to a new name. Hold down the Shift key and click on the + button.";
inline constexpr char TextureAddError[] = "There has been an error adding your texture.";
inline constexpr char TextureDeleteQuestion[] =
    "Do you want to delete the %1 texture group?\n\nClick on Yes to delete this file, or No to abort.";
inline constexpr char TexturePrimaryDeleteError[] = "The primary texture group cannot be deleted.";

struct TextureGroup {
    std::vector<Texture> textures;
    bool writeable = true;
};

// Sets the field named by a file key (matched ignoring case) from its text, parsed as
// atol or atof would; false for a key that names no field (TextureName included).
bool SetTextureField(TextureRecord& record, const QByteArray& key, const QByteArray& value);

// The group in a file's text: 1, or 0 when the first line is not the magic line.
// Values are clamped.
int ParseTextureGroup(const QByteArray& bytes, TextureGroup* group);
// 1 when loaded as ParseTextureGroup loads, or when the file does not exist (an empty
// group); 0 when the text is no group, or the file is not a regular file, cannot be
// read or is larger than a group ever is.
int LoadTextureGroup(const QString& path, TextureGroup* group);
// The file's bytes; empty for an empty group. written is the time in the header line.
QByteArray TextureGroupBytes(const TextureGroup& group, std::time_t written);
// Writes the group (always writeable), first copying the old file to path + ".bak"
// when backups is set. 1 on success.
int SaveTextureGroup(const QString& path, const TextureGroup& group, bool backups);

// The group named by DefaultTextureFileName in the user data folder; the primary
// group is copied there from the resources when it is missing.
QString CurrentTextureFilePath();
bool InstallPrimaryTextureFile(const QString& path);
// The first texture of the current group, or the defaults when it has none.
TextureRecord CurrentGroupFirstTexture();

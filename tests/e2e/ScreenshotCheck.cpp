// Checks a screenshot the way a player would glance at it: the right size, a varied picture
// (not a blank or single-colour frame), and given colours where the scene puts them.
//
//   screenshot_check FILE [--size WxH] [--varied N]
//       [--colour RRGGBB TOLERANCE X0 Y0 X1 Y1 MIN]   at least MIN pixels near the colour inside
//       [--outside RRGGBB TOLERANCE X0 Y0 X1 Y1 MAX]  at most MAX such pixels outside the box
//       [--dominant r|g|b MARGIN X0 Y0 X1 Y1 MIN]     pixels where a channel leads by MARGIN
// Boxes are pixels from the top left, X1/Y1 excluded. Exit 0 when every check holds, 1 with a
// line per failed check, 2 on bad arguments or an unreadable file.

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "render/PngCodec.h"

namespace {

using stackfort::Image;

struct Box {
    int x0, y0, x1, y1;
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

struct Colour {
    int r, g, b;
};

bool ParseColour(const std::string& text, Colour& out) {
    if (text.size() != 6) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    if (*end != '\0') return false;
    out = {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
           static_cast<int>(value & 0xff)};
    return true;
}

bool Near(const uint8_t* p, Colour c, int tolerance) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
}

template <class Match>
int Count(const Image& image, const Box& box, bool inside, Match match) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (box.Contains(x, y) == inside && match(image.Pixel(x, y))) ++count;
        }
    }
    return count;
}

int DistinctColours(const Image& image) {
    std::set<int> seen;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.Pixel(x, y);
            seen.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        }
    }
    return static_cast<int>(seen.size());
}

class Arguments {
public:
    Arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
    bool More() const { return at_ < argc_; }
    std::string Next() { return at_ < argc_ ? argv_[at_++] : ""; }
    bool Int(int& out) {
        const std::string text = Next();
        char* end = nullptr;
        out = static_cast<int>(std::strtol(text.c_str(), &end, 10));
        return !text.empty() && *end == '\0';
    }
    bool BoxOf(Box& box) { return Int(box.x0) && Int(box.y0) && Int(box.x1) && Int(box.y1); }

private:
    int argc_;
    char** argv_;
    int at_ = 1;
};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "screenshot_check: %s\n", problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args(argc, argv);
    const std::string file = args.Next();
    if (file.empty()) return Usage("no file given");
    Image image;
    std::string error;
    if (!stackfort::ReadPngFile(file, image, error)) return Usage(error);

    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    };
    while (args.More()) {
        const std::string option = args.Next();
        if (option == "--size") {
            int width = 0, height = 0;
            if (std::sscanf(args.Next().c_str(), "%dx%d", &width, &height) != 2)
                return Usage("--size wants WxH");
            if (image.width != width || image.height != height)
                fail("the picture is " + std::to_string(image.width) + "x" +
                     std::to_string(image.height));
        } else if (option == "--varied") {
            int minimum = 0;
            if (!args.Int(minimum)) return Usage("--varied wants a count");
            const int distinct = DistinctColours(image);
            if (distinct < minimum)
                fail("only " + std::to_string(distinct) + " distinct colours: a blank frame?");
        } else if (option == "--colour" || option == "--outside") {
            Colour colour{};
            int tolerance = 0, limit = 0;
            Box box{};
            if (!ParseColour(args.Next(), colour) || !args.Int(tolerance) || !args.BoxOf(box) ||
                !args.Int(limit))
                return Usage(option + " wants RRGGBB TOLERANCE X0 Y0 X1 Y1 COUNT");
            const bool inside = option == "--colour";
            const int found = Count(image, box, inside,
                                    [&](const uint8_t* p) { return Near(p, colour, tolerance); });
            if (inside && found < limit)
                fail(std::to_string(found) + " pixels of the colour in the box, expected " +
                     std::to_string(limit) + " or more");
            if (!inside && found > limit)
                fail(std::to_string(found) + " pixels of the colour outside the box, expected " +
                     std::to_string(limit) + " at most");
        } else if (option == "--dominant") {
            const std::string channel = args.Next();
            int margin = 0, minimum = 0;
            Box box{};
            if ((channel != "r" && channel != "g" && channel != "b") || !args.Int(margin) ||
                !args.BoxOf(box) || !args.Int(minimum))
                return Usage("--dominant wants r|g|b MARGIN X0 Y0 X1 Y1 MIN");
            const int lead = channel == "r" ? 0 : channel == "g" ? 1 : 2;
            const int found = Count(image, box, true, [&](const uint8_t* p) {
                return p[lead] >= p[(lead + 1) % 3] + margin &&
                       p[lead] >= p[(lead + 2) % 3] + margin;
            });
            if (found < minimum)
                fail(std::to_string(found) + " pixels led by " + channel +
                     " in the box, expected " + std::to_string(minimum) + " or more");
        } else {
            return Usage("unknown option " + option);
        }
    }
    return failures == 0 ? 0 : 1;
}

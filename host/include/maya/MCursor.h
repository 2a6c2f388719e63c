#pragma once
// Host stand-in: a mouse cursor, either the host's default one or a two-colour image with a
// mask (one bit per pixel, rows of whole bytes, the least significant bit leftmost).
#include <vector>

class MCursor {
public:
    // The host's default cursor (no image of its own).
    MCursor() = default;
    MCursor(short width, short height, short hotSpotX, short hotSpotY, const unsigned char* bits,
            const unsigned char* mask);

    static const MCursor defaultCursor;

    bool operator==(const MCursor& other) const;
    bool operator!=(const MCursor& other) const { return !(*this == other); }

    // Host side: the image as given.
    short width() const { return width_; }
    short height() const { return height_; }
    short hotSpotX() const { return hotSpotX_; }
    short hotSpotY() const { return hotSpotY_; }
    const std::vector<unsigned char>& bits() const { return bits_; }
    const std::vector<unsigned char>& mask() const { return mask_; }
    // Whether the pixel is set in the image (or the mask); false outside the image.
    bool bit(int x, int y) const { return pixel(bits_, x, y); }
    bool maskBit(int x, int y) const { return pixel(mask_, x, y); }

private:
    bool pixel(const std::vector<unsigned char>& rows, int x, int y) const;

    short width_ = 0;
    short height_ = 0;
    short hotSpotX_ = 0;
    short hotSpotY_ = 0;
    std::vector<unsigned char> bits_;
    std::vector<unsigned char> mask_;
};

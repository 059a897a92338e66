#pragma once

// A copy of the show's last frame, kept off screen. Some stretches of the show
// draw over the previous frame without clearing it, so what the studio draws
// over a frame (its HUD) must not be there when the next one is drawn: the
// studio keeps each finished frame here, draws the HUD, presents, and puts the
// kept frame back into the back buffer before the show draws the next one.
// Main thread only, with the window's GL context current.
class ShowCanvas {
public:
    // An RGBA8 framebuffer of the window's size. False when GL refuses it.
    bool create(int width, int height);

    // Back buffer -> copy, and copy -> back buffer, pixel for pixel. Both
    // leave the window framebuffer bound and every other GL state as found.
    void keep() const;
    void restore() const;

    // Deletes the GL objects; the context must still be current.
    void release();

private:
    void blit(unsigned int from, unsigned int to) const;

    int width = 0, height = 0;
    unsigned int framebuffer = 0, colorBuffer = 0;
};

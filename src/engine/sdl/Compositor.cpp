/*
 * Compares each new command list with the last one shown and repaints only the rectangles that
 * differ. Show picks the destination, Changes picks the areas, and Redraw and Submit replay the
 * commands clipped to each area. The kept command list must describe the kept pixels, so both are
 * dropped together when the size changes or the picture is invalidated.
 */
#include "engine/sdl/Compositor.hpp"

#include "engine/Log.hpp"

namespace engine::sdl {
namespace {

// Past this share of the window one whole redraw is cheaper than several patches.
constexpr double kWholeShare = 0.6;

}  // namespace

std::vector<DrawCommand> Compositor::Show(std::vector<DrawCommand> frame) {
    redrawnPixels_ = 0;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (width != width_ || height != height_) {
        shown_.clear();
        picture_.reset();
        width_ = width, height_ = height;
    }
    const SDL_Rect whole{0, 0, width, height};
    SDL_Texture* picture = outputKeepsPixels_ ? nullptr : Picture();
    if (!outputKeepsPixels_ && !picture) {
        // Without kept pixels there is nothing to patch, so the frame goes straight to the window
        // and is not remembered.
        Redraw(frame, whole);
        SDL_RenderSetClipRect(renderer_, nullptr);
        frame.clear();  // nothing is kept, so this frame's storage is the spent one
        return frame;
    }
    const DirtyRegion changed = Changes(frame, whole);
    if (picture) SDL_SetRenderTarget(renderer_, picture);
    for (const SDL_Rect& area : changed.rects()) Redraw(frame, area);
    if (picture) {
        // Back on the window, SDL restores the window's own (unset) clip.
        SDL_SetRenderTarget(renderer_, nullptr);
        // The window's back buffer may hold anything, so the full picture is copied even when no
        // area changed.
        SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Swapping keeps both buffers' storage: no allocation per frame.
    shown_.swap(frame);
    frame.clear();
    return frame;
}

void Compositor::Invalidate() {
    shown_.clear();
    picture_.reset();
    // Lets the next Show try to create the texture again after an earlier failure.
    pictureFailed_ = false;
}

SDL_Texture* Compositor::Picture() {
    // A remembered failure returns null here, so creation is not retried and logged every frame.
    if (picture_ || pictureFailed_ || width_ <= 0 || height_ <= 0) return picture_.get();
    picture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width_, height_));
    if (!picture_) {
        Log("no kept picture (" + SdlError() + "); every frame is drawn whole");
        pictureFailed_ = true;
        return nullptr;
    }
    // The copy replaces the window's pixels outright, whatever alpha the picture has gathered.
    SDL_SetTextureBlendMode(picture_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
    return picture_.get();
}

DirtyRegion Compositor::Changes(const std::vector<DrawCommand>& frame,
                                const SDL_Rect& whole) const {
    DirtyRegion changed;
    if (!shown_.empty()) changed = ChangedArea(shown_, frame);
    if (shown_.empty() ||
        double(changed.area()) > kWholeShare * double(whole.w) * double(whole.h)) {
        // In a 540 x 960 window the limit is 311040 of 518400 pixels; beyond it the patches are
        // replaced by one rectangle covering everything.
        changed = DirtyRegion{};
        changed.Add(whole);
    }
    return changed;
}

void Compositor::Redraw(const std::vector<DrawCommand>& frame, const SDL_Rect& area) {
    redrawnPixels_ += (long long)area.w * area.h;
    // Commands are replayed in list order, unchanged ones included, because whatever overlaps the
    // area must be layered again as before.
    for (const DrawCommand& command : frame)
        if (SDL_HasIntersection(&command.bounds, &area)) Submit(command, area);
}

void Compositor::Submit(const DrawCommand& c, const SDL_Rect& area) {
    SDL_Rect clip{};
    // The command's own clip is narrowed to the area, so pixels outside it, which are not being
    // repainted, stay untouched.
    if (!SDL_IntersectRect(&c.clip, &area, &clip)) return;
    SDL_RenderSetClipRect(renderer_, &clip);
    // SDL blends textured geometry by the texture's own mode, so the renderer's mode matters only
    // for plain colour.
    if (!c.texture) SDL_SetRenderDrawBlendMode(renderer_, c.blend);
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2.
    const SDL_Vertex quad[6] = {c.corners[0], c.corners[1], c.corners[2],
                                c.corners[0], c.corners[2], c.corners[3]};
    SDL_RenderGeometry(renderer_, c.texture, quad, 6, nullptr, 0);
}

}  // namespace engine::sdl

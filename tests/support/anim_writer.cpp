/*
 * Turns animation descriptions held in memory into files, GIF through giflib and WebP through
 * libwebp's animation encoder. A GIF goes out piece by piece: screen descriptor, then for each
 * image its control extension, its descriptor and its rows. A WebP is assembled whole in memory
 * before its file is opened. After a failure a flag skips the remaining encoding while the cleanup
 * still runs, and the caller gets false.
 */
#include "anim_writer.h"

#include <cstdio>

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace testing_support {

namespace {

// The caller frees the result. An empty list gives null, which giflib takes as no table; otherwise
// the count must be a power of two.
ColorMapObject* colour_map(const std::vector<Rgb8>& colours)
{
    if (colours.empty())
        return nullptr;
    std::vector<GifColorType> entries;
    for (const Rgb8& c : colours)
        entries.push_back({c.r, c.g, c.b});
    return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
}

bool put_image(GifFileType* gif, const GifImage& image)
{
    GraphicsControlBlock control{static_cast<int>(image.disposal), false, image.delay_cs, image.transparent};
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    // A control extension applies to the image that follows it, so it goes before the descriptor.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        return false;
    ColorMapObject* local = colour_map(image.local);
    bool good =
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, local) != GIF_ERROR;
    // giflib keeps its own copy of the map, so this one is freed whether or not the call
    // succeeded.
    GifFreeMapObject(local);
    std::vector<int> order;
    // giflib writes rows in the order given, so interlacing is done here: a height of 10 gives 0
    // 8, 4, 2 6, 1 3 5 7 9.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (image.interlaced ? 4 : 1); ++pass)
        for (int y = image.interlaced ? starts[pass] : 0; y < image.height; y += image.interlaced ? steps[pass] : 1)
            order.push_back(y);
    std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
    for (int y : order) {
        if (!good)
            break;
        for (int x = 0; x < image.width; ++x)
            row[static_cast<std::size_t>(x)] = image.indices[static_cast<std::size_t>(y * image.width + x)];
        good = EGifPutLine(gif, row.data(), image.width) != GIF_ERROR;
    }
    return good;
}

}  // namespace

bool write_gif(const std::string& path, const GifAnimation& animation)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr)
        return false;
    // Must precede the screen descriptor, which writes the version; control extensions need
    // GIF89a.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = colour_map(animation.global);
    bool good = EGifPutScreenDesc(gif, animation.width, animation.height, 8, 0, global) != GIF_ERROR;
    GifFreeMapObject(global);
    for (const GifImage& image : animation.images)
        good = good && put_image(gif, image);
    // The close comes first in the condition so that it also runs after a failure.
    return EGifCloseFile(gif, &error) != GIF_ERROR && good;
}

bool write_webp(const std::string& path, int width, int height, const std::vector<WebpFrame>& frames, bool lossless)
{
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return false;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (encoder == nullptr)
        return false;
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = lossless ? 1 : 0;
    // With lossless coding this sets compression effort, not fidelity.
    config.quality = lossless ? 100 : 90;
    bool good = true;
    int time = 0;
    for (const WebpFrame& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Set before the import, so that the pixels are kept as ARGB and not converted to YUV.
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        good = good && WebPPictureImportRGBA(&picture, frame.rgba.data(), 4 * width) &&
               WebPAnimEncoderAdd(encoder, &picture, time, &config);
        WebPPictureFree(&picture);
        time += frame.duration_ms;
    }
    WebPData data;
    WebPDataInit(&data);
    // Frames carry start times only, so the closing null frame gives the last one its duration:
    // 100 and 50 ms make 0, 100 and an end at 150.
    good = good && WebPAnimEncoderAdd(encoder, nullptr, time, nullptr) && WebPAnimEncoderAssemble(encoder, &data);
    if (good) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        good = file != nullptr && std::fwrite(data.bytes, 1, data.size, file) == data.size;
        // fclose stands before good so that a short write still closes the file.
        good = file != nullptr && std::fclose(file) == 0 && good;
    }
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return good;
}

}  // namespace testing_support

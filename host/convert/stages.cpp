/*
 * Works out which conversions a picture needs and chains them, each new stage reading from the one
 * before. build() first plans from sizes, layout and settings alone, then adds the stages while
 * `s` follows the end of the chain. Asking the last stage for a row pulls it through the whole
 * chain, so the source and the stages must live until the reading is over.
 */
#include "host/convert/stages.h"

#include "host/convert/errors.h"
#include "host/convert/scale.h"

template <typename Stage, typename... Args>
PixelSource &PixelStages::add(Args &&...args) {
  // The vector holds pointers, so a stage stays where it is when the vector grows and references
  // to it remain valid.
  stages_.push_back(std::make_unique<Stage>(std::forward<Args>(args)...));
  return *stages_.back();
}

PixelSource &PixelStages::build(PixelSource &source,
                                const StageSettings &settings) {
  // A rebuild destroys the earlier stages, so a reference to a stage from the previous build()
  // must not be used afterwards.
  stages_.clear();
  const Orientation turn =
      Orientation::fromExif(source.orientation())
          .then(Orientation::rotation(settings.rotate))
          .then(settings.flip ? Orientation::flip() : Orientation())
          .then(settings.flop ? Orientation::flop() : Orientation());
  const ImageSize stored = source.size();
  const ImageSize seen = turn.turned(stored);
  plan_ = planFit(seen, settings.fit);
  const bool scales =
      plan_.scaled.width != seen.width || plan_.scaled.height != seen.height;
  const bool places = plan_.target.width != plan_.scaled.width ||
                      plan_.target.height != plan_.scaled.height;
  const bool tones = !settings.tone.identity();
  const PixelLayout layout = source.layout();
  const bool opaque = !layout.alpha && layout.samplesPerPixel == layout.colours;
  const Rgb8 white;
  const bool whiteBackground =
      settings.background.grey() && settings.background.r == white.r;
  const bool runs = scales || places || tones || !turn.identity();

  PixelSource *s = &source;
  if (!opaque && (runs || !whiteBackground))
    s = &add<BackgroundSource>(*s, settings.background);
  if (scales) {
    // Scaling runs before the turn, so its target is in stored sides: a picture to be seen at
    // 100x50 after a quarter turn is scaled to 50x100.
    const ImageSize target =
        turn.swapsSides() ? ImageSize{plan_.scaled.height, plan_.scaled.width}
                          : plan_.scaled;
#ifdef XBM_HAVE_SCALING
    s = &add<ScaledSource>(*s, target);
#else
    (void)target;
    throw UsageError("convert: --fit, --fill and --resize are not supported "
                     "by this build of xbm (it was built without "
                     "stb_image_resize)");
#endif
  }
  if (!turn.identity())
    s = &add<OrientedSource>(*s, turn);
  if (tones)
    s = &add<TonedSource>(*s, settings.tone);
  if (places) {
    Rgb8 margin = settings.background;
    if (settings.invert)
      margin = {uint8_t(255 - margin.r), uint8_t(255 - margin.g),
                uint8_t(255 - margin.b)};
    s = &add<PlacedSource>(*s, plan_, margin);
  }
  return *s;
}

std::unique_ptr<PixelSource> staged(std::unique_ptr<PixelSource> source,
                                    const StageSettings &settings) {
  // Nothing asked for, and no orientation of the source's own to apply.
  if (!settings.any() && source->orientation() == 1)
    return source;
  return std::make_unique<StagedPixels>(std::move(source), settings);
}

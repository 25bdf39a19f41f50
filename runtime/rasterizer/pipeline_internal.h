// The pipeline's global state as the rasterizer's own files see it (writable); other layers use pipeline.h.
#pragma once

#include "rasterizer/pipeline.h"

PipelineState& MutablePipeline();

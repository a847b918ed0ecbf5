#pragma once
// Colour depths of pictures.

typedef enum {
    APIColorDepth_FromSourceImage = -1,  // as the source image has it
    APIColorDepth_BW = 0,
    APIColorDepth_16C,
    APIColorDepth_256C  // 256 colours
} API_ColorDepthID;

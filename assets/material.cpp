/*
 * Default material values: black ambient, specular and emission, white diffuse, fully opaque.
 */
#include "assets/material.h"

Material::Material()
    : ambient{0.0f, 0.0f, 0.0f, 1.0f},
      diffuse{1.0f, 1.0f, 1.0f, 1.0f},
      specular{0.0f, 0.0f, 0.0f, 1.0f},
      emission{0.0f, 0.0f, 0.0f, 1.0f},
      shininess(2.0f),
      alpha(1.0f) {}

#version 120
// Post-processing filters: the vertex stage of a full-screen quad
// drawn by Draw2D in its orthographic frame. Passes the quad's texture
// coordinate on; the fragment stage does the filtering.

varying vec2 texCoord;

void main() {
    texCoord = gl_MultiTexCoord0.xy;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}

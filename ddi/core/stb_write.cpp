// The PNG writer of the shots, where no library of it is linked (the browser build).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

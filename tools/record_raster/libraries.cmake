# Whether the libraries that draw pictures as a person sees them can be
# used by this build: FreeType for the font, libpng and libjpeg for the
# images (Debian's libfreetype-dev, libpng-dev and libjpeg-dev). They are
# for the tools only, and only on Linux; a build for another target, or for
# a width the installed libraries do not have, leaves those tools out.
# Sets MW_PICTURE_LIBS; the folders that include it share one answer.
get_property(MW_PICTURE_LIBS_CHECKED GLOBAL PROPERTY MW_PICTURE_LIBS_CHECKED)
if(MW_PICTURE_LIBS_CHECKED)
  get_property(MW_PICTURE_LIBS GLOBAL PROPERTY MW_PICTURE_LIBS)
  return()
endif()
set(MW_PICTURE_LIBS OFF)
if(NOT WIN32)
  find_package(PNG QUIET GLOBAL)
  find_package(JPEG QUIET GLOBAL)
  find_package(Freetype QUIET GLOBAL)
  if(PNG_FOUND AND JPEG_FOUND AND FREETYPE_FOUND)
    include(CheckCSourceCompiles)
    set(CMAKE_REQUIRED_LIBRARIES PNG::PNG JPEG::JPEG Freetype::Freetype)
    check_c_source_compiles([=[
#include <stdio.h>
#include <png.h>
#include <jpeglib.h>
#include <ft2build.h>
#include FT_FREETYPE_H
int main(void) {
  FT_Library library;
  struct jpeg_error_mgr error;
  jpeg_std_error(&error);
  return (int)png_access_version_number() + FT_Init_FreeType(&library);
}
]=] MW_PICTURE_LIBS_LINK)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(MW_PICTURE_LIBS_LINK)
      set(MW_PICTURE_LIBS ON)
    endif()
  endif()
endif()
set_property(GLOBAL PROPERTY MW_PICTURE_LIBS_CHECKED ON)
set_property(GLOBAL PROPERTY MW_PICTURE_LIBS ${MW_PICTURE_LIBS})
if(NOT MW_PICTURE_LIBS AND NOT WIN32)
  message(STATUS "FreeType, libpng or libjpeg is not usable here: no pictures, no demo (tools/setup installs them)")
endif()

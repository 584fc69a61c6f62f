# SPDX-License-Identifier: MIT
# The AppStream metainfo, from resources/tamborillo.metainfo.xml.in. Its id is
# reverse-DNS, as AppStream asks of a desktop application; the desktop entry
# keeps its own name, tamborillo.desktop, which the metainfo names.
#
# The screenshots are files in the source, docs/screenshots/; the metainfo
# names them by a web address, so they are listed when the build is told where
# that folder is published (-DTAMBORILLO_SCREENSHOTS_URL=https://...), and
# left out otherwise.
set(TAMBORILLO_APPSTREAM_ID org.fennowick.Tamborillo)

# Writes the metainfo to out; url is where docs/screenshots/ is published, or
# empty; version and date are the release's.
function(tamborillo_write_metainfo source out url version date)
  set(APPSTREAM_ID ${TAMBORILLO_APPSTREAM_ID})
  set(PROJECT_VERSION ${version})
  set(RELEASE_DATE ${date})
  if(url)
    set(SCREENSHOTS "  <screenshots>
    <screenshot type=\"default\">
      <caption>A project playing: recordings with their beat grids, a pattern of fragments, the fragments</caption>
      <image type=\"source\" width=\"1216\" height=\"820\">${url}/editor.png</image>
    </screenshot>
    <screenshot>
      <caption>A recording given its beat grid in the cutting window</caption>
      <image type=\"source\" width=\"1216\" height=\"820\">${url}/beat-grid.png</image>
    </screenshot>
  </screenshots>")
  else()
    set(SCREENSHOTS "  <!-- Screenshots: docs/screenshots/ in the source, listed when the build is given TAMBORILLO_SCREENSHOTS_URL. -->")
  endif()
  configure_file(${source} ${out} @ONLY)
endfunction()

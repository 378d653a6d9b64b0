# The viewer's test decodes the chart picture with giflib itself, so it does
# not depend on Qt's optional GIF reader.
target_link_libraries(tst_viewerroad PRIVATE GIF::GIF)

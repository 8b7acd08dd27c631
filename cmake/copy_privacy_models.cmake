# Copies the installed models (SRC) to DST; a missing one is not an error.
foreach(f text_detector.onnx face_detector.onnx LICENSE.face_detector)
  if(EXISTS "${SRC}/${f}")
    file(COPY "${SRC}/${f}" DESTINATION "${DST}")
  endif()
endforeach()

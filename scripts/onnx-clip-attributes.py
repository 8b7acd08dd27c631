#!/usr/bin/python3
# Rewrites an ONNX model so that OpenCV 4.6's dnn module can load it: every Clip node whose
# min / max come as constant inputs (opset 11 and later) gets them as attributes instead (the
# opset 6 form that module reads). Usage: onnx-clip-attributes.py IN.onnx OUT.onnx
import sys

import onnx
from onnx import helper, numpy_helper


def main(src, dst):
    model = onnx.load(src)
    graph = model.graph
    consts = {}
    for node in graph.node:
        if node.op_type == "Constant":
            for a in node.attribute:
                if a.name == "value":
                    consts[node.output[0]] = numpy_helper.to_array(a.t)
    for init in graph.initializer:
        consts[init.name] = numpy_helper.to_array(init)
    changed = 0
    for node in graph.node:
        if node.op_type != "Clip" or len(node.input) < 2:
            continue
        attrs = []
        for name, value in zip(("min", "max"), node.input[1:3]):
            if value == "":
                continue
            if value not in consts:
                sys.exit(f"{src}: Clip node {node.name}: its {name} is not a constant")
            attrs.append(helper.make_attribute(name, float(consts[value].reshape(-1)[0])))
        del node.input[1:]
        node.attribute.extend(attrs)
        changed += 1
    # Constants nobody reads any more go, so that the loader does not trip over them.
    used = {i for n in graph.node for i in n.input} | {o.name for o in graph.output}
    keep = [n for n in graph.node if n.op_type != "Constant" or n.output[0] in used]
    del graph.node[:]
    graph.node.extend(keep)
    onnx.save(model, dst)
    print(f"{dst}: {changed} Clip nodes rewritten")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: onnx-clip-attributes.py IN.onnx OUT.onnx")
    main(sys.argv[1], sys.argv[2])

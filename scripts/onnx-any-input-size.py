#!/usr/bin/python3
# Rewrites BlazeFace's ONNX model so that OpenCV 4.6's dnn module runs it on an input of any
# size (multiples of 32), not only 256 x 256: the channel padding done as a concatenation with
# zeros of a fixed shape becomes a Pad node, and the outputs' reshapes take their anchor count
# from the input (-1). The weights are untouched. Usage: onnx-any-input-size.py IN.onnx OUT.onnx
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper


def main(src, dst):
    model = onnx.load(src)
    graph = model.graph
    zeros = {}  # output -> the ConstantOfShape node making it
    for node in graph.node:
        if node.op_type == "ConstantOfShape":
            zeros[node.output[0]] = node
    shapes = {i.name: numpy_helper.to_array(i) for i in graph.initializer}
    replaced = reshaped = 0
    nodes = []
    for node in graph.node:
        if node.op_type == "Concat" and len(node.input) == 2 and node.input[1] in zeros:
            axis = [a.i for a in node.attribute if a.name == "axis"]
            shape = shapes.get(zeros[node.input[1]].input[0])
            if axis != [1] or shape is None or len(shape) != 4:
                sys.exit(f"{src}: unexpected padding {node.name}")
            pads = np.array([0, 0, 0, 0, 0, int(shape[1]), 0, 0], dtype=np.int64)
            name = node.output[0] + "_pads"
            graph.initializer.append(numpy_helper.from_array(pads, name))
            nodes.append(helper.make_node("Pad", [node.input[0], name], list(node.output),
                                          name=node.name or node.output[0], mode="constant"))
            replaced += 1
            continue
        if node.op_type == "Reshape" and node.input[1] in shapes:
            for init in graph.initializer:
                if init.name == node.input[1]:
                    shape = numpy_helper.to_array(init).copy()
                    if len(shape) != 3:
                        sys.exit(f"{src}: unexpected reshape {node.name}")
                    shape[1] = -1
                    init.CopyFrom(numpy_helper.from_array(shape, init.name))
                    reshaped += 1
        nodes.append(node)
    used = {i for n in nodes for i in n.input}
    nodes = [n for n in nodes if n.op_type != "ConstantOfShape" or n.output[0] in used]
    if replaced != 2 or reshaped != 4:
        sys.exit(f"{src}: not the expected model ({replaced} paddings, {reshaped} reshapes)")
    del graph.node[:]
    graph.node.extend(nodes)
    for dim in list(graph.input[0].type.tensor_type.shape.dim)[1:3]:
        dim.ClearField("dim_value")
        dim.dim_param = "size"
    onnx.save(model, dst)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: onnx-any-input-size.py IN.onnx OUT.onnx")
    main(sys.argv[1], sys.argv[2])

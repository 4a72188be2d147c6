import QtQuick
import VelRecorderUtilsUI 1.0

// Signed JSON requests to the program's web service. The address, the signing secret and the
// access token are settings ("WebService/baseUrl", "WebService/secret", "WebService/baseToken");
// none is built into the program.
Item {
    id: networkManager

    Item {
        id: varItem
        objectName: "varItem"
        property string baseUrl: typeof gNaroSettings !== "undefined" ? String(gNaroSettings.value("WebService/baseUrl", "")) : ""
        property string secret: typeof gNaroSettings !== "undefined" ? String(gNaroSettings.value("WebService/secret", "")) : ""
        property string baseToken: typeof gNaroSettings !== "undefined" ? String(gNaroSettings.value("WebService/baseToken", "")) : ""
        // Whole seconds since 1970; replaceable so a signature can be checked against a fixed time.
        property var currentSeconds: function() { return Math.floor(Date.now() / 1000) }
    }

    Item {
        id: funcItem
        objectName: "funcItem"

        function encode(value) {
            return encodeURIComponent(String(value))
        }

        function getSignature(formData, requestUrl, method) {
            const start = varItem.currentSeconds()
            const keyTime = start + ";" + (start + 3600)
            const data = formData || {}
            const keys = Object.keys(data).sort()
            const keyList = keys.map(encode).join(";")
            const keyValueList = keys.map(function(key) { return encode(key) + "=" + encode(data[key]) }).join("&")
            const signKey = QmlHelper.hmacSha1(varItem.secret, keyTime)
            let path = requestUrl
            if (typeof path === "string" && path.startsWith("http"))
                path = "/" + path.split("/").slice(3).join("/")
            const requestText = method.toLowerCase() + "\n" + path + "\n" + keyList + "\n" + keyValueList + "\n"
            const textToSign = "sha1\n" + keyTime + "\n" + QmlHelper.sha1(requestText) + "\n"
            return {
                "Al-Formdata-Key": keyList,
                "Al-Formdata-Key-Value": keyValueList,
                "Al-Keytime": keyTime,
                "Al-Sign": QmlHelper.hmacSha1(signKey, textToSign)
            }
        }

        function getBaseHeader(formData, requestUrl, method) {
            const headers = {
                "Authorization": varItem.baseToken,
                "Content-Type": "application/json",
                "Accept": "application/json"
            }
            const signature = getSignature(formData, requestUrl, method)
            for (const name in signature)
                headers[name] = signature[name]
            return headers
        }

        function basePost(url, formData, onSuccess, onError) {
            const data = formData || {}
            const headers = getBaseHeader(data, url, "POST")
            const request = new XMLHttpRequest()
            request.onreadystatechange = function() {
                if (request.readyState !== XMLHttpRequest.DONE)
                    return
                if (request.status === 200) {
                    let reply
                    try {
                        reply = JSON.parse(request.responseText)
                    } catch (error) {
                        if (onError)
                            onError("JSON解析错误: " + error.message)
                        return
                    }
                    if (reply.code === 200) {
                        if (onSuccess)
                            onSuccess(reply.data)
                    } else if (onError) {
                        onError("API错误: " + reply.code + " - " + reply.msg)
                    }
                } else if (onError) {
                    onError("HTTP错误: " + request.status + " - " + request.statusText)
                }
            }
            request.open("POST", varItem.baseUrl + url)
            for (const name in headers)
                request.setRequestHeader(name, headers[name])
            request.send(JSON.stringify(data))
        }
    }
}
